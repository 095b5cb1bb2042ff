#!/usr/bin/env bash
# The main job in one command: builds kinprint-chart and makes the chart of
# the bundled GEDCOM sample (Anna Miller's descendants in
# examples/family.ged) as a PDF for any printer and as a PNG picture, into
# out/, with the descendant report kinprint-report writes of it (the text
# the printing programs read), and prints the paths of the files it wrote.
#
#   bash tools/demo.sh                      the bundled family
#   bash tools/demo.sh FILE.ged PERSON      anyone of a GEDCOM file
#   bash tools/demo.sh REPORT.txt           a descendant report
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
input="$(realpath "${1:-$root/examples/family.ged}")"
person=()
if [ $# -ge 2 ]; then
  person=("$2")
elif [ $# -eq 0 ]; then
  person=("Anna Miller")
fi
out="$root/out"

bash "$root/tools/deps.sh" --build
bash "$root/tools/build.sh" release kinprint-chart kinprint-report

mkdir -p "$out"
name="$(basename "${input%.*}")"
[ ${#person[@]} -gt 0 ] && name="$name-$(printf '%s' "${person[0]}" | tr -c 'A-Za-z0-9' '-' | tr 'A-Z' 'a-z')"
chart="$root/build/release/chart/kinprint-chart"
for format in pdf png; do
  "$chart" "$input" "${person[@]}" "$out/$name.$format"
done
written=("$out/$name".{pdf,png})
if [ ${#person[@]} -gt 0 ]; then
  # The same family as a report, for kinprint-ibm or kinprint-lq.
  "$root/build/release/gedcom/kinprint-report" "$input" "${person[@]}" -o "$out/$name.txt"
  echo
  echo "kinprint-report $(basename "$input") \"${person[0]}\", its first lines:"
  head -n 8 "$out/$name.txt"
  written+=("$out/$name.txt")
fi
echo
echo "Files written:"
ls -1 "${written[@]}"
