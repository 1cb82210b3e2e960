#!/usr/bin/env bash
# Time, peak memory and job size of the print command's PostScript road
# (the core driver with the rendering plug-in: PJL header, PostScript,
# trailer) against Ghostscript's ps2write of the same pages of the same
# PDFs, measured side by side in one run and shown as ratios (print command
# / Ghostscript; below 1 the command is faster, smaller or leaner). Not run
# by CI.
#   tools/pdfprint/bench/ps_vs_ps2write.sh [FILE.pdf ...]
# Without files: the default set of bench_common.sh. The command is built
# without sanitizers in $BENCH_BUILD_DIR (default build-release).
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tools/pdfprint/bench/bench_common.sh

printf "%-28s %8s %8s %8s   %s\n" file time memory size "command: s, MB, bytes / ps2write: s, MB, bytes"
for pdf in "${files[@]}"; do
  [ -r "$pdf" ] || continue
  name=$(basename "$pdf")
  range=(--pages "1-$pages")
  gsrange=(-dFirstPage=1 "-dLastPage=$pages")
  # Warm the system root (first use installs the printer).
  "$pdfprint" -q --driver ps --sysroot "$work/root" -o "$work/warm.ps" "${range[@]}" "$pdf" || continue
  measure "$work/cmd.ps" "$pdfprint" -q --driver ps --sysroot "$work/root" "${range[@]}" \
    -o "$work/cmd.ps" "$pdf" || continue
  cs=$seconds ck=$kilobytes cb=$bytes
  measure "$work/gs.ps" gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ps2write "${gsrange[@]}" \
    "-sOutputFile=$work/gs.ps" "$pdf" || continue
  printf "%-28s %8s %8s %8s   %s s, %s MB, %s / %s s, %s MB, %s\n" "$name" \
    "$(ratio "$cs" "$seconds")" "$(ratio "$ck" "$kilobytes")" "$(ratio "$cb" "$bytes")" \
    "$cs" "$((ck / 1024))" "$cb" "$seconds" "$((kilobytes / 1024))" "$bytes"
done
