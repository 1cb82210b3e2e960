#!/usr/bin/env bash
# What the print's budget of time and memory costs: each PDF of the default
# set (or those given) printed on the three roads by this build, whose
# prints run in a watched worker, and by BENCH_BEFORE, a build of the tree
# from before the budget (the print in the command's own process); CPU (the
# command and its worker together), wall time and peak memory of each, and
# this build's as ratios of the other's, with their geometric means. The
# two builds run in turn, BENCH_ROUNDS rounds (default 9), each print once a
# round (which of the two goes first changes from round to round), and the
# median of each build's rounds counts: a print's time on a shared machine
# varies by a quarter from one run to the next, and taking the two in turn
# lets neither have the quieter moments. The worker costs a
# process and a few exchanges a page, some milliseconds a print: seen only
# on prints of tens of milliseconds. The goal: CPU and wall within 10 % of
# the unwatched print (geometric means). Not run by CI.
#   BENCH_BEFORE=../old/build-release/tools/pdfprint/pdfprint tools/pdfprint/bench/budget_cost.sh [FILE.pdf...]
# A build from before the budget, from this repository (6a060060, the
# commit before the budget's worker came):
#   git worktree add --detach ../old 6a060060
#   cmake -S ../old -B ../old/build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build ../old/build-release --target pdfprint
# BENCH_PAGES=1 measures one-page prints, where the fixed cost of a print
# (the command's start, its installation check, the worker) shows most.
set -euo pipefail
cd "$(dirname "$0")/../../.."
if [ -z "${BENCH_BEFORE:-}" ]; then
  echo "budget_cost: BENCH_BEFORE must name a build of the command from before the budget" >&2
  exit 2
fi
rounds=${BENCH_ROUNDS:-9}
# Each round runs each command once; the rounds give the median.
export BENCH_REPEAT=1
source tools/pdfprint/bench/bench_common.sh

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf "%-28s %-7s %8s %8s %8s %8s %7s %7s %6s %6s\n" pdf road "cpu s" "old" "wall s" "old" \
  "peak MB" "old" "cpu x" "wall x"
for pdf in "${files[@]}"; do
  for road in raster vector ps; do
    args=(--mode "$road")
    [ "$road" = ps ] && args=(--driver ps)
    # Each build on a root of its own, installed before it is measured.
    "$pdfprint" -q --sysroot "$work/root" "${args[@]}" -o "$work/warm.out" --pages 1 "$pdf"
    "$before" -q --sysroot "$work/root-before" "${args[@]}" -o "$work/warm.out" --pages 1 "$pdf"
    cpus=() walls=() cpusBefore=() wallsBefore=() peakAfter=0 peakBefore=0 failed=0
    # The order changes from round to round: of two prints run one after
    # the other, the second is measured faster (by about 2 % here).
    for ((round = 0; round < rounds; round++)); do
      for build in $([ $((round % 2)) -eq 0 ] && echo after before || echo before after); do
        if [ "$build" = after ]; then
          measure "$work/after.out" "$pdfprint" -q --sysroot "$work/root" "${args[@]}" \
            --pages "1-$pages" -o "$work/after.out" "$pdf" || { failed=1; break 2; }
          cpus+=("$cpu") walls+=("$seconds")
          peakAfter=$((kilobytes / 1024 > peakAfter ? kilobytes / 1024 : peakAfter))
        else
          measure "$work/before.out" "$before" -q --sysroot "$work/root-before" "${args[@]}" \
            --pages "1-$pages" -o "$work/before.out" "$pdf" || { failed=1; break 2; }
          cpusBefore+=("$cpu") wallsBefore+=("$seconds")
          peakBefore=$((kilobytes / 1024 > peakBefore ? kilobytes / 1024 : peakBefore))
        fi
      done
    done
    [ "$failed" -eq 0 ] || continue
    cpuAfter=$(median "${cpus[@]}") wallAfter=$(median "${walls[@]}")
    cpuBefore=$(median "${cpusBefore[@]}") wallBefore=$(median "${wallsBefore[@]}")
    cpuRatio=$(ratio "$cpuAfter" "$cpuBefore") wallRatio=$(ratio "$wallAfter" "$wallBefore")
    printf "%-28s %-7s %8s %8s %8s %8s %7s %7s %6s %6s\n" "$(basename "$pdf")" "$road" \
      "$cpuAfter" "$cpuBefore" "$wallAfter" "$wallBefore" "$peakAfter" "$peakBefore" \
      "$cpuRatio" "$wallRatio"
    gather "cpu with the budget / without" "$cpuRatio"
    gather "wall with the budget / without" "$wallRatio"
  done
done
echo
echo "geometric means:"
geomeans
for name in "cpu with the budget / without" "wall with the budget / without"; do
  mean=$(awk -v s="${logsum[$name]}" -v n="${count[$name]}" 'BEGIN { printf "%.3f", exp(s / n) }')
  below "$mean" 1.10 || miss "$name: $mean (goal 1.10)"
done
finish budget_cost
