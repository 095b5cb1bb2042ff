#!/usr/bin/env bash
# Builds the Debian package of the release build, checks it with lintian
# (no error and no warning may stand), unpacks it into a scratch prefix and
# runs the installed programs once: a chart of the small example printed by
# kinprint-ibm and kinprint-lq and checked by kinprint-preview, and made by
# kinprint-chart from that report and from the installed GEDCOM sample.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
bash "$root/tools/build.sh" release
(cd "$build" && cpack -G DEB > /dev/null)
deb="$(ls -t "$build"/kinprint_*.deb | head -1)"
# lintian warns on its own stderr when it runs as root, as CI does.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2> >(grep -v 'root privileges' >&2) ||
  { echo "package_test.sh: lintian finds errors or warnings in $deb" >&2; exit 1; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
bin="$scratch/usr/bin"
for page in kinprint-ibm.1 kinprint-lq.1 kinprint-preview.1 kinprint-chart.1 kinprint-report.1; do
  zcat "$scratch/usr/share/man/man1/$page.gz" > /dev/null 2>&1 ||
    { echo "package_test.sh: man page $page missing from $deb" >&2; exit 1; }
done
for doc in copyright changelog.gz examples/small.txt examples/family.ged; do
  [ -f "$scratch/usr/share/doc/kinprint/$doc" ] ||
    { echo "package_test.sh: /usr/share/doc/kinprint/$doc missing from $deb" >&2; exit 1; }
done
for program in kinprint-chart kinprint-preview kinprint-report; do
  [ -r "$scratch/usr/share/bash-completion/completions/$program" ] ||
    { echo "package_test.sh: no bash completion for $program in $deb" >&2; exit 1; }
done
cp "$root/examples/small.txt" "$scratch/small.txt"
for build_name in ibm lq; do
  printf 'small.txt\n' | (cd "$scratch" && KINPRINT_PRINTER="$scratch/$build_name.prn" "$bin/kinprint-$build_name" > /dev/null)
  "$bin/kinprint-preview" "$scratch/$build_name.prn" "$scratch/$build_name.png"
done
# kinprint-chart's printer file is what kinprint-lq printed; its picture
# is made with the system's cairo.
"$bin/kinprint-chart" "$scratch/small.txt" "$scratch/chart.prn"
cmp "$scratch/chart.prn" "$scratch/lq.prn"
"$bin/kinprint-chart" "$scratch/small.txt" "$scratch/chart.pdf"
"$bin/kinprint-chart" "$scratch/usr/share/doc/kinprint/examples/family.ged" "Anna Miller" "$scratch/anna.png"
echo "package_test: $(basename "$deb") installs and runs"
