#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. As root it
# runs apt-get; otherwise it prints the one line to run.
set -euo pipefail
PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libgtest-dev
          libpng-dev zlib1g-dev libcairo2-dev libbenchmark-dev valgrind python3 dpkg-dev file
          python3-pil tesseract-ocr tesseract-ocr-eng libpaper-dev chromium poppler-utils libicu-dev
          lintian)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
