#!/usr/bin/env bash
# Configures and builds one CMake preset, quietly unless something fails;
# the other scripts build through this.
#
#   bash tools/build.sh PRESET [TARGET...]     (default: every target)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
preset="$1"
shift
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
if ! { (cd "$root" && cmake --preset "$preset" && cmake --build --preset "$preset" "${targets[@]}"); } > "$log" 2>&1; then
  cat "$log" >&2
  echo "build.sh: building the $preset preset failed" >&2
  exit 1
fi
