#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. As root it
# runs apt-get; otherwise it prints the one line to run.
#
#   bash tools/deps.sh           what building and every test need (CI, tools/check.sh)
#   bash tools/deps.sh --build   only what building the programs needs (tools/demo.sh),
#                                quietly: one line saying what it installs, the
#                                package manager's output in build/deps.log
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# What CMake requires to configure and build the release preset: the
# compiler and tools, ICU, libpng and zlib, cairo and fontconfig, libpaper,
# GoogleTest.
BUILD=(cmake ninja-build g++ pkg-config gzip libicu-dev libpng-dev zlib1g-dev libcairo2-dev
       libfontconfig-dev libpaper-dev libgtest-dev)
# What the tests, the fuzz targets, the benchmarks and the package check
# use beyond that.
TESTS=(clang libclang-rt-14-dev libbenchmark-dev valgrind python3 dpkg-dev file
       python3-pil groff-base tesseract-ocr tesseract-ocr-eng tesseract-ocr-script-latn chromium poppler-utils
       lintian)
quiet=false
PACKAGES=("${BUILD[@]}" "${TESTS[@]}")
if [ "${1:-}" = "--build" ]; then
  quiet=true
  PACKAGES=("${BUILD[@]}")
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! $quiet; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  exit 0
fi
mkdir -p "$root/build"
log="$root/build/deps.log"
echo "Installing what building needs: ${missing[*]} (log: build/deps.log)"
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } > "$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "deps.sh: installing ${missing[*]} failed; the whole log is in $log" >&2
  exit 1
fi
