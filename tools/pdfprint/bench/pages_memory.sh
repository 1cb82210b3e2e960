#!/usr/bin/env bash
# The print command's peak memory against the number of pages: 1, 10, 100
# and 400 pages of one PDF (the project's two-page sample repeated, or the
# PDF given, itself repeated up to 400 pages) in vector and raster mode at
# 600 dpi, each peak as a ratio of the one-page peak. The goal: memory
# independent of the page count, the peak at 400 pages at most 1.25 times
# the peak at one page; a mode that misses it is named and the script exits
# 1. Not run by CI. Needs pdfunite (poppler-utils).
#   tools/pdfprint/bench/pages_memory.sh [FILE.pdf]
# With BENCH_BEFORE another build of the command is measured beside it (see
# bench_common.sh). COUNTS changes the page counts ("1 10 100 400").
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tools/pdfprint/bench/bench_common.sh
counts=(${COUNTS:-1 10 100 400})
last=${counts[-1]}

pdf=${files[0]}
have=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
copies=()
for ((n = 0; n * have < last; n++)); do copies+=("$pdf"); done
long="$work/long.pdf"
if [ ${#copies[@]} -gt 1 ]; then pdfunite "${copies[@]}" "$long"; else cp "$pdf" "$long"; fi

printf "%-10s %6s %10s %9s %8s %12s\n" mode pages "peak MB" "x 1 page" "cpu s" bytes
for mode in vector raster; do
  for who in after before; do
    [ "$who" = before ] && [ -z "$before" ] && continue
    program=$pdfprint root=$work/root label=$mode
    [ "$who" = before ] && program=$before root=$work/root-before label="$mode old"
    "$program" -q --sysroot "$root" -o "$work/warm.prn" --pages 1 "$long"
    first=
    for count in "${counts[@]}"; do
      measure "$work/cmd.prn" "$program" -q --sysroot "$root" --mode "$mode" --resolution 600 \
        --compression lossless --pages "1-$count" -o "$work/cmd.prn" "$long" || continue
      [ -n "$first" ] || first=$kilobytes
      r=$(ratio "$kilobytes" "$first")
      printf "%-10s %6s %10s %9s %8s %12s\n" "$label" "$count" "$((kilobytes / 1024))" "$r" "$cpu" "$bytes"
    done
    if [ "$who" = after ]; then
      below "$r" 1.25 || miss "$mode mode: the peak at $last pages is $r times the peak at ${counts[0]}"
    fi
  done
done
finish pages_memory
