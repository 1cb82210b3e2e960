#!/usr/bin/env bash
# How far the default budget of processor time lies above what real pages
# need: each of the first BENCH_PAGES pages (default 3) of each PDF of the
# default set (or those given), its scanned pages among them, printed alone
# on the three roads at each resolution the command offers (600 and 1200
# dpi) with the budget lifted; the processor time of the slowest page of
# each road and resolution (the command and its worker, opening and
# finishing the job included), and the default budget at that resolution
# as a ratio of it. The goal: the default at least three times the slowest
# page everywhere. One run of each print (BENCH_REPEAT=1 unless set). Not
# run by CI; the 1200 dpi raster prints of the scanned pages take minutes.
#   tools/pdfprint/bench/budget_headroom.sh [FILE.pdf...]
set -euo pipefail
cd "$(dirname "$0")/../../.."
export BENCH_REPEAT=${BENCH_REPEAT:-1}
source tools/pdfprint/bench/bench_common.sh

# The default budget of a page at 600 dpi, and how it grows (pp_budget.h).
budget=120
declare -A slowest=() slowestPage=()
printf "%-28s %-5s %-7s %5s %8s\n" pdf page road dpi "cpu s"
for pdf in "${files[@]}"; do
  count=$(pdfinfo "$pdf" 2> /dev/null | awk '/^Pages:/ { print $2 }')
  count=${count:-1}
  [ "$count" -le "$pages" ] || count=$pages
  for road in raster vector ps; do
    args=(--mode "$road")
    [ "$road" = ps ] && args=(--driver ps)
    "$pdfprint" -q --sysroot "$work/root" "${args[@]}" -o "$work/warm.out" --pages 1 "$pdf"
    for dpi in 600 1200; do
      for ((page = 1; page <= count; page++)); do
        measure "$work/page.out" "$pdfprint" -q --sysroot "$work/root" "${args[@]}" -r "$dpi" \
          --budget none --pages "$page" -o "$work/page.out" "$pdf" || continue
        printf "%-28s %-5s %-7s %5s %8s\n" "$(basename "$pdf")" "$page" "$road" "$dpi" "$cpu"
        key="$road $dpi"
        if awk -v a="$cpu" -v b="${slowest[$key]:-0}" 'BEGIN { exit !(a > b) }'; then
          slowest[$key]=$cpu
          slowestPage[$key]="$(basename "$pdf") page $page"
        fi
      done
    done
  done
done
echo
echo "the slowest page and the default budget as a ratio of it:"
for road in raster vector ps; do
  for dpi in 600 1200; do
    key="$road $dpi"
    [ -n "${slowest[$key]:-}" ] || continue
    allowed=$(awk -v b="$budget" -v d="$dpi" 'BEGIN { f = d > 600 ? (d / 600) * (d / 600) : 1; print b * f }')
    headroom=$(ratio "$allowed" "${slowest[$key]}")
    printf "  %-7s %5s dpi: %8s s (%s), default %s s: %s x\n" "$road" "$dpi" "${slowest[$key]}" \
      "${slowestPage[$key]}" "$allowed" "$headroom"
    below 3 "$headroom" || miss "$road at $dpi dpi: the default is $headroom times the slowest page (goal 3)"
  done
done
finish budget_headroom
