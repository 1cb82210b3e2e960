#!/usr/bin/env bash
# What the print command spends while it waits for a job to be printed: a
# raster job of some 64 MiB (the sample's first page at 1200 dpi, its images
# uncompressed) printed to a scripted printer on 127.0.0.1 that reports
# Printing for BENCH_LOOKS status looks (default 200: ten minutes) after it
# has it and then prints it, against the same print to one that prints it
# at once (port_wait); the processor time of the wait (the command and its
# worker together, from the moment the printer has the job whole, less the
# same of the print at once), per minute of waiting, against the goal of
# 0.05 s a minute (a missed goal fails the script), and with BENCH_BEFORE
# (another build of the command) its ratio to that build's. Not run by CI:
# it waits ten real minutes per build.
#   BENCH_BEFORE=../old/build-release/tools/pdfprint/pdfprint tools/pdfprint/bench/port_wait.sh
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${BENCH_BUILD_DIR:-build-release}
make -s release-configure RELEASE_DIR="$build" > /dev/null
cmake --build "$build" -j "${JOBS:-3}" --target pdfprint port_wait > /dev/null
looks=${BENCH_LOOKS:-200}
before=${BENCH_BEFORE:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
job=(--mode raster --compression none -r 1200 --pages 1 "$build/tools/pdfprint/sample.pdf")

printf "%-8s %10s %10s %10s %9s %12s\n" build "at once s" "waiting s" "wait cpu s" "waited s" \
  "cpu s / min"
read -r once waiting wait waited < <("$build/tools/pdfprint/port_wait" \
  "$build/tools/pdfprint/pdfprint" "$work/root" "$looks" "${job[@]}")
per_minute() { awk -v c="$1" -v w="$2" 'BEGIN { printf "%.4f", (w > 0 ? c * 60 / w : 0) }'; }
minute=$(per_minute "$wait" "$waited")
printf "%-8s %10s %10s %10s %9s %12s\n" this "$once" "$waiting" "$wait" "$waited" "$minute"
if [ -n "$before" ]; then
  read -r once_b waiting_b wait_b waited_b < <("$build/tools/pdfprint/port_wait" \
    "$before" "$work/root-before" "$looks" "${job[@]}")
  printf "%-8s %10s %10s %10s %9s %12s\n" before "$once_b" "$waiting_b" "$wait_b" "$waited_b" \
    "$(per_minute "$wait_b" "$waited_b")"
  awk -v a="$wait" -v b="$wait_b" \
    'BEGIN { if (b > 0) printf "the wait costs %.3f times the processor time it cost before\n", a / b }'
fi
if awk -v m="$minute" 'BEGIN { exit !(m >= 0.05) }'; then
  echo "goal missed: the wait costs $minute s of processor time a minute (goal: under 0.05)"
  exit 1
fi
