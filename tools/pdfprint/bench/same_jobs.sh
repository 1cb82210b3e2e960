#!/usr/bin/env bash
# Whether a change left the jobs as they were: each PDF of the default set
# (or those given) printed by this build and by BENCH_BEFORE on the three
# roads (vector, raster, PostScript), and the two jobs compared byte for
# byte with the times they carry masked (the PJL header's date and time,
# the page comments' clock and milliseconds). Names every pair that
# differs and exits 1 when any does. Not run by CI.
#   BENCH_BEFORE=../old/build-release/tools/pdfprint/pdfprint tools/pdfprint/bench/same_jobs.sh [FILE.pdf...]
set -euo pipefail
cd "$(dirname "$0")/../../.."
if [ -z "${BENCH_BEFORE:-}" ]; then
  echo "same_jobs: BENCH_BEFORE must name the build of the command to compare with" >&2
  exit 2
fi
source tools/pdfprint/bench/bench_common.sh

# The job in $1 with its times masked, into $2.
masked() {
  python3 - "$1" "$2" <<'EOF'
import re, sys
job = open(sys.argv[1], 'rb').read()
job = re.sub(rb'(@PJL COMMENT (DATE|TIME)=)[^\r\n]*', rb'\1-', job)
job = re.sub(rb'\d\d:\d\d:\d\d\]', b'--:--:--]', job)
# A comment's milliseconds change its length byte too.
job = re.sub(rb'\xc0.("?)\[\d+ms\]', lambda m: b'\xc0?' + m.group(1) + b'[ms]', job, flags=re.S)
open(sys.argv[2], 'wb').write(job)
EOF
}

compared=0
for pdf in "${files[@]}"; do
  for road in vector raster ps; do
    args=(--mode "$road")
    [ "$road" = ps ] && args=(--driver ps)
    "$pdfprint" -q --sysroot "$work/root" "${args[@]}" --pages "1-$pages" -o "$work/after.job" "$pdf"
    "$before" -q --sysroot "$work/root-before" "${args[@]}" --pages "1-$pages" -o "$work/before.job" "$pdf"
    masked "$work/after.job" "$work/after.masked"
    masked "$work/before.job" "$work/before.masked"
    if cmp -s "$work/after.masked" "$work/before.masked"; then
      compared=$((compared + 1))
    else
      miss "$(basename "$pdf") ($road): the jobs differ"
    fi
  done
done
echo "same_jobs: $compared jobs the same as before"
finish same_jobs
