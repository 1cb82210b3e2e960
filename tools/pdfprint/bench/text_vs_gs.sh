#!/usr/bin/env bash
# The vector mode's text against Ghostscript's PCL XL colour device at 600
# dpi: vector_vs_gs.sh on text-heavy PDFs, every page, ratios in one run.
# The PDFs: a manual of 24 pages, a page of 6-point text and 4 pages of
# mixed scripts (made here with cairo and the DejaVu fonts, TrueType), a
# manual of 24 pages in Helvetica, Times and Courier not embedded (the
# printer's own fonts), and ghostscript-doc's GS9_Color_Management.pdf
# (Type 1 fonts, first 24 pages).
# Not run by CI. Needs GNU time.
#   tools/pdfprint/bench/text_vs_gs.sh
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${BENCH_BUILD_DIR:-build-release}
make -s release-configure RELEASE_DIR="$build" > /dev/null
cmake --build "$build" -j "${JOBS:-3}" --target make_text_pdfs > /dev/null
pdfs=$(mktemp -d)
trap 'rm -rf "$pdfs"' EXIT
"$build/tools/pdfprint/make_text_pdfs" "$pdfs"
files=("$pdfs/manual.pdf" "$pdfs/small.pdf" "$pdfs/scripts.pdf" "$pdfs/basefonts.pdf")
manual=/usr/share/doc/ghostscript/GS9_Color_Management.pdf
[ -f "$manual" ] && files+=("$manual")
BENCH_NAME=text_vs_gs BENCH_PAGES=24 BENCH_BUILD_DIR="$build" tools/pdfprint/bench/vector_vs_gs.sh "${files[@]}"
