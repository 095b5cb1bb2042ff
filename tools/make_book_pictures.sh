#!/usr/bin/env bash
# Remakes docs/book-overview.png and docs/book-index.png, the pictures of the
# README's "Big families" section: the book of the largest family of the real
# GEDCOM files (Redburh's, in royal92.ged), its overview page and a page of
# its name index, rendered from the PDF by poppler's pdftoppm and cropped.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/build.sh" release
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$root/build/release/chart/kinprint-chart" --book --paper letter \
  "$root/gedcom/testdata/gedcom-5.5/royal92.ged" I1974 "$tmp/book.pdf" 2> /dev/null
pages="$(pdfinfo "$tmp/book.pdf" | awk '/^Pages:/ {print $2}')"
pdftoppm -r 90 -f 1 -l 1 -x 0 -y 0 -W 765 -H 200 -png -singlefile "$tmp/book.pdf" "$root/docs/book-overview"
pdftoppm -r 90 -f $((pages - 10)) -l $((pages - 10)) -x 0 -y 0 -W 765 -H 330 -png -singlefile \
  "$tmp/book.pdf" "$root/docs/book-index"
echo "wrote $root/docs/book-overview.png and $root/docs/book-index.png"
