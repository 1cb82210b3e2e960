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
# Each job is rendered by Ghostscript: a job that stops on an interpreter
# error or renders another number of pages than printed fails the run, as
# does a goal missed: CPU at or below ps2write's and the job no larger than
# ps2write's, on every PDF.
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tools/pdfprint/bench/bench_common.sh

# How many pages Ghostscript renders of PostScript job $1; nothing when it
# stops on an error.
rendered() {
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox "$1" 2>&1 | grep -c '^%%HiResBoundingBox' ||
    true
}

printf "%-28s %8s %8s %8s %8s   %s\n" file time cpu memory size \
  "command: s, cpu s, MB, bytes / ps2write: s, cpu s, MB, bytes"
for pdf in "${files[@]}"; do
  [ -r "$pdf" ] || continue
  name=$(basename "$pdf")
  range=(--pages "1-$pages")
  gsrange=(-dFirstPage=1 "-dLastPage=$pages")
  # Warm the system root (first use installs the printer).
  "$pdfprint" -q --driver ps --sysroot "$work/root" -o "$work/warm.ps" "${range[@]}" "$pdf" || continue
  measure "$work/cmd.ps" "$pdfprint" -q --driver ps --sysroot "$work/root" "${range[@]}" \
    -o "$work/cmd.ps" "$pdf" || continue
  cs=$seconds cc=$cpu ck=$kilobytes cb=$bytes
  want=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
  [ "$want" -le "$pages" ] || want=$pages
  got=$(rendered "$work/cmd.ps")
  if [ "$got" != "$want" ]; then
    echo "$name: the job does not render ($got of $want pages)"
    miss "$name: the job does not render"
    continue
  fi
  measure "$work/gs.ps" gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ps2write "${gsrange[@]}" \
    "-sOutputFile=$work/gs.ps" "$pdf" || continue
  time_ratio=$(ratio "$cc" "$cpu") size_ratio=$(ratio "$cb" "$bytes")
  printf "%-28s %8s %8s %8s %8s   %s s, %s s, %s MB, %s / %s s, %s s, %s MB, %s\n" "$name" \
    "$(ratio "$cs" "$seconds")" "$time_ratio" "$(ratio "$ck" "$kilobytes")" "$size_ratio" \
    "$cs" "$cc" "$((ck / 1024))" "$cb" "$seconds" "$cpu" "$((kilobytes / 1024))" "$bytes"
  gather "cpu (command / ps2write)" "$time_ratio"
  gather "size (command / ps2write)" "$size_ratio"
  below "$time_ratio" 1 || miss "$name: CPU $time_ratio of ps2write's"
  below "$size_ratio" 1 || miss "$name: job $size_ratio of ps2write's size"
done
echo
echo "geometric means:"
geomeans
finish ps_vs_ps2write
