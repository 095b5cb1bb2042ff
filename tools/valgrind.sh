#!/usr/bin/env bash
# Prints one whole chart with kinprint-ibm of the release build under
# Valgrind's memcheck, without suppressions: any memory error or leak fails.
# Usage: tools/valgrind.sh [build directory, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
if [ ! -x "$build/kinprint-ibm" ]; then
  bash tools/build.sh release kinprint-ibm
fi
program="$(cd "$build" && pwd)/kinprint-ibm"
report="$PWD/examples/large.txt"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$report" "$work/report.txt"
cd "$work"
printf 'report.txt\n' |
  KINPRINT_PRINTER="$work/chart.prn" valgrind --error-exitcode=1 --leak-check=full \
    --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
    -q "$program" >console.txt
# The chart must be whole: set-up, whole units of 117,987 bytes, finish.
size="$(stat -c %s chart.prn)"
if [ "$size" -le 6 ] || [ $(((size - 6) % 117987)) -ne 0 ]; then
  echo "valgrind.sh: the chart has $size bytes" >&2
  exit 1
fi
echo "valgrind: one whole chart of $(((size - 6) / 117987)) units without a memory error"
