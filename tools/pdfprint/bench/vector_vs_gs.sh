#!/usr/bin/env bash
# The print command's vector mode against Ghostscript's PCL XL colour device
# at 600 dpi on the same pages, measured side by side in one run: time, peak
# memory and job size as ratios (vector mode / Ghostscript; below 1 the
# command is faster, leaner or smaller). The goal is a ratio below 1 for
# time and at most 1 for size on every PDF; the last lines name the PDFs that
# miss it. Raster mode is measured beside it for comparison. Not run by CI.
# Needs GNU time (/usr/bin/time, Debian's package "time").
#   tools/pdfprint/bench/vector_vs_gs.sh [FILE.pdf ...]
# Without files: the project's sample, cups-filters' default-testpage.pdf and
# form_english.pdf, and the first three pages of ghostscript-doc's
# GS9_Color_Management.pdf. The command is built without sanitizers in
# $BENCH_BUILD_DIR (default build-release, as `make print`).
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tools/pdfprint/bench/bench_common.sh
below() { awk -v r="$1" -v limit="$2" 'BEGIN { exit !(r != "-" && r + 0 <= limit + 0) }'; }

misses=()
printf "%-28s %-7s %8s %8s %8s   %s\n" file mode time memory size "command: s, MB, bytes / gs -r600: s, MB, bytes"
for pdf in "${files[@]}"; do
  name=$(basename "$pdf")
  range=(--pages "1-$pages")
  # Warm the system root (first use installs the printer).
  "$pdfprint" -q --sysroot "$work/root" -o "$work/warm.prn" "${range[@]}" "$pdf" || continue
  measure "$work/gs.prn" gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pxlcolor -r600 -dFirstPage=1 "-dLastPage=$pages" \
    "-sOutputFile=$work/gs.prn" "$pdf" || continue
  gs_s=$seconds gs_k=$kilobytes gs_b=$bytes
  for mode in vector raster; do
    measure "$work/cmd.prn" "$pdfprint" -q --sysroot "$work/root" --mode "$mode" --resolution 600 \
      --compression lossless "${range[@]}" -o "$work/cmd.prn" "$pdf" || continue
    t=$(ratio "$seconds" "$gs_s") m=$(ratio "$kilobytes" "$gs_k") b=$(ratio "$bytes" "$gs_b")
    printf "%-28s %-7s %8s %8s %8s   %s s, %s MB, %s / %s s, %s MB, %s\n" "$name" "$mode" "$t" "$m" "$b" \
      "$seconds" "$((kilobytes / 1024))" "$bytes" "$gs_s" "$((gs_k / 1024))" "$gs_b"
    if [ "$mode" = vector ]; then
      why=()
      below "$t" 0.999 || why+=("not faster: time ratio $t")
      below "$b" 1 || why+=("job larger: size ratio $b")
      [ ${#why[@]} -eq 0 ] || misses+=("$name: $(IFS=';'; echo "${why[*]}")")
    fi
  done
done
echo
if [ ${#misses[@]} -eq 0 ]; then
  echo "vector mode meets the goal (faster than Ghostscript, a job no larger) on every PDF"
else
  echo "PDFs that miss the goal (faster than Ghostscript, a job no larger):"
  printf "  %s\n" "${misses[@]}"
fi
