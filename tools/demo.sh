#!/usr/bin/env bash
# The main job in one command: builds everything, prints a report (the
# bundled small family by default) with both programs into printer files,
# and renders each printer file into PNG and PDF with kinprint-preview;
# then does the same from the bundled GEDCOM file through kinprint-report.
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

# From a GEDCOM file: the bundled one's report of Anna Miller, printed and
# rendered the same way.
ged="$root/examples/family.ged"
echo "== kinprint-report on $ged"
"$root/build/release/gedcom/kinprint-report" "$ged" "Anna Miller" -o "$out/anna.txt"
printf '%s\n' "$out/anna.txt" | KINPRINT_PRINTER="$out/anna-lq.prn" "$root/build/release/kinprint-lq"
echo
"$root/build/release/preview/kinprint-preview" "$out/anna-lq.prn" "$out/anna-lq.png"
echo
echo "Files written:"
ls -1 "$out/$name"-*.{prn,png,pdf} "$out"/anna.txt "$out"/anna-lq.{prn,png}
