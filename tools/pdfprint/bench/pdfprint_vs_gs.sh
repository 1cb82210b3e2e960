#!/usr/bin/env bash
# Time, peak memory and job size of the print command against Ghostscript's
# PCL XL colour device on the same PDFs, measured side by side in one run and
# shown as ratios (print command / Ghostscript; below 1 the command is
# faster, smaller or leaner). The command prints at 600 dpi with lossless and
# with JPEG image compression; Ghostscript at 600 and at 300 dpi. Not run by
# CI. Needs GNU time (/usr/bin/time, Debian's package "time").
#   tools/pdfprint/bench/pdfprint_vs_gs.sh [FILE.pdf ...]
# Without files: the project's sample, cups-filters' default-testpage.pdf and
# form_english.pdf, and the first three pages of ghostscript-doc's
# GS9_Color_Management.pdf. The command is built without sanitizers in
# $BENCH_BUILD_DIR (default build-release, as `make print`).
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tools/pdfprint/bench/bench_common.sh

printf "%-28s %-9s %-6s %8s %8s %8s   %s\n" file images gs-dpi time memory size "command: s, MB, bytes / gs: s, MB, bytes"
for pdf in "${files[@]}"; do
  name=$(basename "$pdf")
  # The same pages on both sides.
  range=(--pages "1-$pages")
  gsrange=(-dFirstPage=1 "-dLastPage=$pages")
  # Warm the system root (first use installs the printer).
  "$pdfprint" -q --sysroot "$work/root" -o "$work/warm.prn" "${range[@]}" "$pdf" || continue
  for compression in lossless jpeg; do
    measure "$work/cmd.prn" "$pdfprint" -q --sysroot "$work/root" --resolution 600 --compression "$compression" \
      "${range[@]}" -o "$work/cmd.prn" "$pdf" || continue
    cs=$seconds ck=$kilobytes cb=$bytes
    for dpi in 600 300; do
      measure "$work/gs.prn" gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pxlcolor "-r$dpi" "${gsrange[@]}" \
        "-sOutputFile=$work/gs.prn" "$pdf" || continue
      printf "%-28s %-9s %-6s %8s %8s %8s   %s s, %s MB, %s / %s s, %s MB, %s\n" "$name" "$compression" "$dpi" \
        "$(ratio "$cs" "$seconds")" "$(ratio "$ck" "$kilobytes")" "$(ratio "$cb" "$bytes")" \
        "$cs" "$((ck / 1024))" "$cb" "$seconds" "$((kilobytes / 1024))" "$bytes"
    done
  done
done
