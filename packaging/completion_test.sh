#!/usr/bin/env bash
# The bash completion of kinprint-chart, kinprint-preview and kinprint-report:
# each case types a command line and checks what completing its last word
# offers (sorted, one line per word).
#
#   bash completion_test.sh COMPLETION_FILE
set -uo pipefail
completion="$(realpath "$1")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir folder
touch small.txt family.ged chart.prn picture.png
printf '0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Anna /Miller/\n0 @I22@ INDI\n0 @F1@ FAM\n0 TRLR\n' > family.ged

# shellcheck source=/dev/null
source "$completion"

failures=0
# check "EXPECTED WORDS" WORD... : completes the last WORD of the line.
check() {
  local expected="$1"
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kinprint "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got="$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')"
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '$*' offers '$got', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
}

# Options and their values.
check "--living" kinprint-chart --liv
check "exclude include no-dates private" kinprint-chart --living ""
check "pdf png prn" kinprint-chart --format p
check "--book" kinprint-chart --bo
check "--index" kinprint-chart --ind
check "folder" kinprint-chart --split ""
check "pdf png svg" kinprint-preview --format ""
check "--text --tiles --trim" kinprint-preview --t
check "1 2 3 4 5 6 7" kinprint-report --generations ""
check "folder" kinprint-report family.ged I1 --split ""
check "--find" kinprint-report --fi
# The input: files of its kind and folders; a value taken by an option does
# not count as the input.
check "family.ged folder small.txt" kinprint-chart ""
check "family.ged folder small.txt" kinprint-chart --lq --format pdf ""
check "chart.prn folder" kinprint-preview ""
# PERSON after a GEDCOM file: its people's xrefs.
check "I1 I22" kinprint-chart family.ged ""
check "I22" kinprint-report --living private family.ged I2
# The output: any name.
check "chart.prn family.ged folder picture.png small.txt" kinprint-chart small.txt ""
check "picture.png" kinprint-chart family.ged I1 p

[ "$failures" -eq 0 ] || exit 1
echo "completion_test: all cases pass"
