#!/usr/bin/env bash
# Measures what a chart costs: both printing programs and kinprint-preview on
# the largest bundled report, against the floor of each, side by side.
#
#   bash tools/bench.sh [RUNS]        (RUNS: runs of each measurement, default 7)
#
# - kinprint-ibm and kinprint-lq print examples/widest.txt to /dev/null,
#   alternating with cat copying the same printer stream (captured first,
#   so in the page cache) to /dev/null; wall time and peak resident memory.
# - kinprint-preview renders each stream to PNG at its default resolution,
#   alternating with libpng alone encoding the same image with the same
#   settings (kinprint_bench png_encode); wall time and peak memory, the
#   latter against the paper raster (one bit per dot position) plus 32 MiB.
# - kinprint-preview on streams that cost much to read and hold little ink:
#   50 MB of line feeds (refused: the paper runs past the longest chart) and
#   50 MB of carriage returns before the widest 8-pin chart (read whole), as
#   PNG, PDF and --stats; wall time against 2 s per 100 MB of stream and peak
#   memory against 64 MiB.
# - kinprint-chart from the same report to each format (prn, pdf, svg, png),
#   alternating with the two-step way to the same file: kinprint-lq printing
#   into a file, then kinprint-preview rendering that file (for prn the
#   first step alone); wall time against the two steps' sum (at most 1.1
#   times), and for PDF and SVG against 1 s and peak memory against 64 MiB.
# - kinprint-chart --book of the largest family of the real GEDCOM files
#   (Redburh's in gedcom/testdata/gedcom-5.5/royal92.ged, 1,634 people in 7
#   charts) as a PDF on Letter; wall time against 1 s and peak memory
#   against 64 MiB.
# - kinprint-preview renders each stream of the widest chart to PDF (the
#   default pages: each sheet fitted on the system's paper, with the text
#   read back from the cells) and to SVG; wall time against 1 s and peak
#   memory against 64 MiB.
# - kinprint-report on a GEDCOM file of over 100 MB made here (the records
#   of gedcom/testdata/gedcom-5.5/royal92.ged repeated with renumbered xrefs,
#   not kept in the repository): the report of one person, and --find,
#   alternating with wc -l on the same file; wall time against 3 times
#   wc -l's and peak memory against 3 times the file's size.
# - kinprint_bench's table of the parts: reader, layout, composing and
#   printing one unit, the whole chart in memory.
#
# Prints a table of medians and ratios with PASS or MISS for each target.
# It is a measurement, not a test: it exits 0 either way.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-7}"
report="$root/examples/widest.txt"
build="$root/build/bench"
work="$build/run"

bash "$root/tools/deps.sh"
bash "$root/tools/build.sh" bench

measure="$build/bench/kinprint_measure"
bench="$build/bench/kinprint_bench"
preview="$build/preview/kinprint-preview"
mkdir -p "$work"
printf '%s\n' "$report" > "$work/name.txt"

# The streams and pictures, made once; reading them also puts them in the
# page cache for cat and for the preview runs.
for p in ibm lq; do
  KINPRINT_PRINTER="$work/$p.prn" "$build/kinprint-$p" < "$work/name.txt" > /dev/null
  "$preview" "$work/$p.prn" "$work/$p.png" 2> /dev/null
  cat "$work/$p.prn" > /dev/null
done

# Large streams of little ink: paper without end, and a chart behind bytes
# that move nothing.
head -c 52428800 /dev/zero | tr '\0' '\n' > "$work/feeds.prn"
{ head -c 52428800 /dev/zero | tr '\0' '\r'; cat "$work/ibm.prn"; } > "$work/returns.prn"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# field N of the measure tool's line: 1 wall microseconds, 2 peak KiB, 3 exit status
field() { awk -v n="$1" '{ print $n }'; }

declare -A t_prog t_cat m_prog m_cat t_prev m_prev t_png
for ((i = 1; i <= runs; i++)); do
  for p in ibm lq; do
    r="$(KINPRINT_PRINTER=/dev/null "$measure" "$work/name.txt" "$build/kinprint-$p")"
    [ "$(field 3 <<< "$r")" = 0 ] || { echo "kinprint-$p failed: $r" >&2; exit 0; }
    t_prog[$p]+="$(field 1 <<< "$r") "; m_prog[$p]+="$(field 2 <<< "$r") "
    r="$("$measure" /dev/null cat "$work/$p.prn")"
    t_cat[$p]+="$(field 1 <<< "$r") "; m_cat[$p]+="$(field 2 <<< "$r") "

    r="$("$measure" /dev/null "$preview" "$work/$p.prn" "$work/$p-out.png")"
    [ "$(field 3 <<< "$r")" = 0 ] || { echo "kinprint-preview failed on $p: $r" >&2; exit 0; }
    t_prev[$p]+="$(field 1 <<< "$r") "; m_prev[$p]+="$(field 2 <<< "$r") "
    # real_time of png_encode/NAME in milliseconds, from the CSV report
    ms="$("$bench" --png="$work/$p.png" --benchmark_filter="^png_encode/$p\$" \
          --benchmark_min_time=0.2 --benchmark_format=csv 2> /dev/null |
          awk -F, -v n="\"png_encode/$p\"" '$1 == n { print $3 }')"
    t_png[$p]+="$(awk -v ms="$ms" 'BEGIN { printf "%d", ms * 1000 }') "
  done
done

declare -A t_doc m_doc
for ((i = 1; i <= runs; i++)); do
  for p in ibm lq; do
    for how in pdf svg; do
      r="$("$measure" /dev/null "$preview" "$work/$p.prn" "$work/$p-out.$how")"
      [ "$(field 3 <<< "$r")" = 0 ] || { echo "kinprint-preview failed on $p ($how): $r" >&2; exit 0; }
      t_doc[$p-$how]+="$(field 1 <<< "$r") "; m_doc[$p-$how]+="$(field 2 <<< "$r") "
    done
  done
done

declare -A t_big m_big
for ((i = 1; i <= runs; i++)); do
  for s in feeds returns; do
    for how in png pdf stats; do
      if [ "$how" = stats ]; then args=(--stats "$work/$s.prn"); else args=("$work/$s.prn" "$work/$s-out.$how"); fi
      r="$("$measure" /dev/null "$preview" "${args[@]}")"
      want=$([ "$s" = feeds ] && echo 3 || echo 0)
      [ "$(field 3 <<< "$r")" = "$want" ] || { echo "kinprint-preview on $s.prn ($how): $r" >&2; exit 0; }
      t_big[$s-$how]+="$(field 1 <<< "$r") "; m_big[$s-$how]+="$(field 2 <<< "$r") "
    done
  done
done

chart="$build/chart/kinprint-chart"
formats=(prn pdf svg png)
declare -A t_chart m_chart t_two m_two
for ((i = 1; i <= runs; i++)); do
  for f in "${formats[@]}"; do
    r="$("$measure" /dev/null "$chart" --lq "$report" "$work/chart.$f")"
    [ "$(field 3 <<< "$r")" = 0 ] || { echo "kinprint-chart to $f failed: $r" >&2; exit 0; }
    t_chart[$f]+="$(field 1 <<< "$r") "; m_chart[$f]+="$(field 2 <<< "$r") "
    r="$(KINPRINT_PRINTER="$work/two.prn" "$measure" "$work/name.txt" "$build/kinprint-lq")"
    [ "$(field 3 <<< "$r")" = 0 ] || { echo "kinprint-lq failed: $r" >&2; exit 0; }
    t=$(field 1 <<< "$r"); m=$(field 2 <<< "$r")
    if [ "$f" != prn ]; then
      r="$("$measure" /dev/null "$preview" "$work/two.prn" "$work/two.$f")"
      [ "$(field 3 <<< "$r")" = 0 ] || { echo "kinprint-preview to $f failed: $r" >&2; exit 0; }
      t=$((t + $(field 1 <<< "$r"))); m2=$(field 2 <<< "$r"); [ "$m2" -gt "$m" ] && m=$m2
    fi
    t_two[$f]+="$t "; m_two[$f]+="$m "
  done
  # A printer file where none stood: kinprint-chart replaces a file safely
  # (a new file renamed over the old one, which the file system makes write
  # out the new blocks at once), kinprint-lq truncates it in place; the
  # printing alone is seen where there is nothing to replace.
  rm -f "$work/fresh-chart.prn" "$work/fresh-lq.prn"
  r="$("$measure" /dev/null "$chart" --lq "$report" "$work/fresh-chart.prn")"
  t_chart[new]+="$(field 1 <<< "$r") "
  r="$(KINPRINT_PRINTER="$work/fresh-lq.prn" "$measure" "$work/name.txt" "$build/kinprint-lq")"
  t_two[new]+="$(field 1 <<< "$r") "
done

# A GEDCOM file of over 100 MB, read once into the page cache.
ged="$work/big.ged"
[ -s "$ged" ] || python3 "$root/tools/big_gedcom.py" "$root/gedcom/testdata/gedcom-5.5/royal92.ged" "$ged" 104857600
cat "$ged" > /dev/null
report_program="$build/gedcom/kinprint-report"
declare -A t_ged m_ged
for ((i = 1; i <= runs; i++)); do
  r="$("$measure" /dev/null wc -l "$ged")"
  t_ged[wc]+="$(field 1 <<< "$r") "; m_ged[wc]+="$(field 2 <<< "$r") "
  r="$("$measure" /dev/null "$report_program" "$ged" "@I4@" -o /dev/null)"
  [ "$(field 3 <<< "$r")" = 0 ] || { echo "kinprint-report failed: $r" >&2; exit 0; }
  t_ged[report]+="$(field 1 <<< "$r") "; m_ged[report]+="$(field 2 <<< "$r") "
  r="$("$measure" /dev/null "$report_program" --find "Edward_VII" "$ged")"
  [ "$(field 3 <<< "$r")" = 0 ] || { echo "kinprint-report --find failed: $r" >&2; exit 0; }
  t_ged[find]+="$(field 1 <<< "$r") "; m_ged[find]+="$(field 2 <<< "$r") "
done

# kinprint-chart --book of the largest family of the real GEDCOM files,
# Redburh's in royal92.ged: 1,634 people in 7 charts, 150 pages of Letter.
royal="$root/gedcom/testdata/gedcom-5.5/royal92.ged"
t_book=""
m_book=""
for ((i = 1; i <= runs; i++)); do
  r="$("$measure" /dev/null "$chart" --book --paper letter "$royal" I1974 "$work/book.pdf")"
  [ "$(field 3 <<< "$r")" = 0 ] || { echo "kinprint-chart --book failed: $r" >&2; exit 0; }
  t_book+="$(field 1 <<< "$r") "; m_book+="$(field 2 <<< "$r") "
done

echo "== kinprint_bench: the parts"
"$bench" --png="$work/ibm.png" --png="$work/lq.png" 2>&1 | grep -v '^\*\*\*WARNING'
echo

row() {  # label value reference reflabel ratio-limit unit
  awk -v label="$1" -v v="$2" -v ref="$3" -v rl="$4" -v lim="$5" -v unit="$6" 'BEGIN {
    ratio = v / ref
    printf "%-40s %10.*f %10.*f %-7s %6.2f  <= %.2f  %s\n", label, (unit == "ms" ? 2 : 0),
           (unit == "ms" ? v / 1000 : v), (unit == "ms" ? 2 : 0), (unit == "ms" ? ref / 1000 : ref),
           rl, ratio, lim, (ratio <= lim ? "PASS" : "MISS") }'
}

echo "== Whole runs on $(basename "$report"): medians of $runs alternating runs, $(nproc) cores"
printf '%-40s %10s %10s %-7s %6s  %7s  %s\n' "" "measured" "floor" "" "ratio" "target" ""
for p in ibm lq; do
  row "kinprint-$p time (ms)" "$(tr ' ' '\n' <<< "${t_prog[$p]}" | grep . | median)" \
      "$(tr ' ' '\n' <<< "${t_cat[$p]}" | grep . | median)" "cat" 1.5 ms
  row "kinprint-$p peak memory (KiB)" "$(tr ' ' '\n' <<< "${m_prog[$p]}" | grep . | median)" \
      "$(tr ' ' '\n' <<< "${m_cat[$p]}" | grep . | median)" "cat" 1.5 KiB
done
for p in ibm lq; do
  row "kinprint-preview $p to PNG (ms)" "$(tr ' ' '\n' <<< "${t_prev[$p]}" | grep . | median)" \
      "$(tr ' ' '\n' <<< "${t_png[$p]}" | grep . | median)" "libpng" 1.5 ms
done
# PDF and SVG of the longest chart: under 1 s and 64 MiB.
for p in ibm lq; do
  for how in pdf svg; do
    row "kinprint-preview $p to ${how^^} (ms)" "$(tr ' ' '\n' <<< "${t_doc[$p-$how]}" | grep . | median)" \
        1000000 "1 s" 1.0 ms
    row "kinprint-preview $p to ${how^^} memory (KiB)" "$(tr ' ' '\n' <<< "${m_doc[$p-$how]}" | grep . | median)" \
        65536 "64 MiB" 1.0 KiB
  done
done
# The paper raster: one bit per dot position, 1/120 inch across the paper's
# 8.5 inches and one row per step of the family (1/216 or 1/180 inch).
for p in ibm lq; do
  inches="$("$preview" --stats "$work/$p.prn" 2> /dev/null | awk '$1 == "paper:" { print $2 }')"
  rpi=$([ "$p" = ibm ] && echo 216 || echo 180)
  limit="$(awk -v in_="$inches" -v rpi="$rpi" 'BEGIN { printf "%d", 8.5 * 120 * in_ * rpi / 8 / 1024 + 32768 }')"
  row "kinprint-preview $p peak memory (KiB)" "$(tr ' ' '\n' <<< "${m_prev[$p]}" | grep . | median)" \
      "$limit" "raster+32M" 1.0 KiB
done
# 2 s per 100 MB of stream; 64 MiB whatever the stream.
for s in feeds returns; do
  bytes="$(stat -c %s "$work/$s.prn")"
  budget="$(awk -v b="$bytes" 'BEGIN { printf "%d", b / 100e6 * 2e6 }')"
  for how in png pdf stats; do
    row "kinprint-preview $s.prn $how (ms)" "$(tr ' ' '\n' <<< "${t_big[$s-$how]}" | grep . | median)" \
        "$budget" "2s/100MB" 1.0 ms
    row "kinprint-preview $s.prn $how memory (KiB)" "$(tr ' ' '\n' <<< "${m_big[$s-$how]}" | grep . | median)" \
        65536 "64 MiB" 1.0 KiB
  done
done
for f in "${formats[@]}"; do
  row "kinprint-chart to $f (ms)" "$(tr ' ' '\n' <<< "${t_chart[$f]}" | grep . | median)" \
      "$(tr ' ' '\n' <<< "${t_two[$f]}" | grep . | median)" "2 steps" 1.1 ms
done
row "kinprint-chart to prn, a new file (ms)" "$(tr ' ' '\n' <<< "${t_chart[new]}" | grep . | median)" \
    "$(tr ' ' '\n' <<< "${t_two[new]}" | grep . | median)" "1 step" 1.1 ms
for f in pdf svg; do
  row "kinprint-chart to $f, against 1 s (ms)" "$(tr ' ' '\n' <<< "${t_chart[$f]}" | grep . | median)" \
      1000000 "1 s" 1.0 ms
  row "kinprint-chart to $f memory (KiB)" "$(tr ' ' '\n' <<< "${m_chart[$f]}" | grep . | median)" \
      65536 "64 MiB" 1.0 KiB
done
row "kinprint-chart --book of royal92 I1974 (ms)" "$(tr ' ' '\n' <<< "$t_book" | grep . | median)" \
    1000000 "1 s" 1.0 ms
row "kinprint-chart --book memory (KiB)" "$(tr ' ' '\n' <<< "$m_book" | grep . | median)" 65536 "64 MiB" 1.0 KiB
# kinprint-report: 3 times wc -l, and 3 times the GEDCOM file's size.
ged_kib="$(( $(stat -c %s "$ged") / 1024 ))"
echo
echo "== kinprint-report on $(basename "$ged") ($((ged_kib / 1024)) MiB, $(wc -l < "$ged") lines)"
printf '%-40s %10s %10s %-7s %6s  %7s  %s\n' "" "measured" "floor" "" "ratio" "target" ""
wc_ms="$(tr ' ' '\n' <<< "${t_ged[wc]}" | grep . | median)"
for how in report find; do
  row "kinprint-report $how time (ms)" "$(tr ' ' '\n' <<< "${t_ged[$how]}" | grep . | median)" \
      "$wc_ms" "wc -l" 3.0 ms
  row "kinprint-report $how peak memory (KiB)" "$(tr ' ' '\n' <<< "${m_ged[$how]}" | grep . | median)" \
      "$ged_kib" "file" 3.0 KiB
done
exit 0
