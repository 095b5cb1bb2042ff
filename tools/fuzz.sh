#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset, clang) and runs each one for
# a bounded time, all at once, starting from the saved corpus and past crash
# inputs. Usage: tools/fuzz.sh [seconds per target, default 60]
# New inputs go to a scratch folder; a finding is kept in build/fuzz/findings/
# and makes the script fail. Add it to fuzz/crashes/<target>/ with its fix.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

# The targets are named once, in fuzz/CMakeLists.txt, which writes their list
# into the build folder.
cmake --preset fuzz >/dev/null
IFS=';' read -ra targets <<< "$(cat build/fuzz/fuzz/targets.txt)"
bash tools/build.sh fuzz "${targets[@]/%/_fuzz}"

root="$PWD"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
findings="$root/build/fuzz/findings"
mkdir -p "$findings"

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/new" "$work/$t/out"
  dirs=("$work/$t/new")
  for d in "fuzz/corpus/$t" "fuzz/crashes/$t"; do
    [ -d "$d" ] && dirs+=("$root/$d")
  done
  max_len=()
  [ "$t" != preview_stream ] && max_len=(-max_len=16384)
  (cd "$work/$t/out" &&
   "$root/build/fuzz/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
     "${max_len[@]}" -print_final_stats=1 "${dirs[@]}" >"$work/$t.log" 2>&1) &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -E '^stat::number_of_executed_units' "$work/$t.log" | awk '{print $2}') runs in ${seconds} s, no finding"
  else
    status=1
    cp "$work/$t.log" "$findings/$t.log"
    cp "$work/$t/out/"* "$findings/" 2>/dev/null || true
    echo "$t: FINDING, see $findings/$t.log" >&2
    tail -n 40 "$work/$t.log" >&2
  fi
done
exit "$status"
