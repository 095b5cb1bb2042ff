#!/usr/bin/env bash
# Remakes docs/example.png, the picture at the top of the README: the small
# example family printed by kinprint-ibm and rendered by kinprint-preview,
# trimmed to the printed part of the paper. Needs ImageMagick (convert).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/build.sh" release
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
printf '%s\n' "$root/examples/small.txt" |
  KINPRINT_PRINTER="$tmp/small.prn" "$root/build/release/kinprint-ibm" > /dev/null
"$root/build/release/preview/kinprint-preview" --dpi 120 "$tmp/small.prn" "$tmp/small.png"
convert "$tmp/small.png" -trim -bordercolor white -border 24 -bordercolor '#888888' -border 1 \
  "$root/docs/example.png"
echo "wrote $root/docs/example.png"
