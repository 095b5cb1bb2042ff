#!/usr/bin/env bash
# Remakes docs/example.png, the picture at the top of the README: the small
# example family printed by kinprint-ibm and rendered by kinprint-preview,
# cropped to the ink (--trim).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/build.sh" release
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
printf '%s\n' "$root/examples/small.txt" |
  KINPRINT_PRINTER="$tmp/small.prn" "$root/build/release/kinprint-ibm" > /dev/null
"$root/build/release/preview/kinprint-preview" --trim --dpi 120 "$tmp/small.prn" "$root/docs/example.png" 2> /dev/null
echo "wrote $root/docs/example.png"
