#!/usr/bin/env bash
# The main job in one command: builds everything, prints a report (the
# bundled small family by default) with both programs into printer files,
# and renders each printer file into PNG and PDF with kinprint-preview.
#
#   bash tools/demo.sh [REPORT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
report="$(realpath "${1:-$root/examples/small.txt}")"
out="$root/out"

bash "$root/tools/deps.sh"
bash "$root/tools/build.sh" release

mkdir -p "$out"
name="$(basename "${report%.*}")"
for build in ibm lq; do
  prn="$out/$name-$build.prn"
  echo "== kinprint-$build on $report"
  # The program asks for the report's name; the printer is a file here.
  printf '%s\n' "$report" | KINPRINT_PRINTER="$prn" "$root/build/release/kinprint-$build"
  echo
  "$root/build/release/preview/kinprint-preview" "$prn" "$out/$name-$build.png"
  "$root/build/release/preview/kinprint-preview" "$prn" "$out/$name-$build.pdf"
done
echo
echo "Files written:"
ls -1 "$out/$name"-*.{prn,png,pdf}
