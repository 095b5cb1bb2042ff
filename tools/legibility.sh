#!/usr/bin/env bash
# Measures how well the printed letters read: prints charts of the example
# families and of over 2,000 common names with both programs, renders them
# with kinprint-preview (--dpi 600, its default round dots), averages to
# 300 dpi grey and reads each text line with tesseract (--psm 7, English).
# Prints the share of name words and years read exactly per build and fails
# when it falls below the targets. Options: see tools/legibility.py --help.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake --preset release -S "$root" > /dev/null
cmake --build "$root/build/release" --target kinprint-ibm kinprint-lq kinprint-preview > /dev/null
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
exec "$py" "$root/tools/legibility.py" --bin "$root/build/release" "$@"
