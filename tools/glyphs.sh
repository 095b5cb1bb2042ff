#!/usr/bin/env bash
# Renders text in both fonts with kinprint-preview's dot model, as the
# letters land on paper: tools/glyphs.sh [-o OUT.png] [--dpi N]
# [--crisp] [--before REV] [TEXT...]. Without TEXT it shows every character.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake --preset release -S "$root" > /dev/null
cmake --build "$root/build/release" --target kinprint-preview > /dev/null
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
exec "$py" "$root/tools/glyphs.py" --bin "$root/build/release" "$@"
