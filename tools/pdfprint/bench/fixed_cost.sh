#!/usr/bin/env bash
# The fixed cost of a one-page print: a blank page and the sample's first
# page printed by the command (vector mode, 600 dpi) and by Ghostscript's
# PCL XL colour device on the same page, side by side in one run on one
# core. The commands take turns, BENCH_ROUNDS rounds (default 21), the one
# that goes first changing each round, and the median processor time (user
# + system, and each apart: the system's part is the kernel's work for the
# process, its page faults, system calls, fork and exec) and wall time of
# each count. Then, where valgrind is installed,
# callgrind's instruction counts (which other work on the machine does not
# move) split the command's print into the command before its worker
# starts (the libraries' loading and binding, the installation check), the
# worker and the command after it (the watch), against Ghostscript's whole.
# Goals: the blank page under a quarter of Ghostscript's processor time,
# the sample's page under a third. Misses are named and the script exits 1.
# Beside them, in the same rounds, two floors: that of any program that
# reads PDFs with poppler (`pdfinfo -v`, which loads and binds poppler and
# the libraries it needs, prints its version and ends), and that of the
# command itself (`pdfprint --help`: the command's libraries loaded and
# bound, its help printed, no printer looked at). Then what a page of
# memory costs the machine and how many pages each print makes.
# Not run by CI.
#   tools/pdfprint/bench/fixed_cost.sh
# Pinned to the first core BENCH_CORES names (default 0): the commands
# take turns on one core. With BENCH_BEFORE another build of the command
# is measured beside it (see bench_common.sh).
set -euo pipefail
cd "$(dirname "$0")/../../.."
cores=${BENCH_CORES:-0}
export BENCH_CORES=${cores%%[,-]*}
# Each round runs each command once; the rounds give the median.
export BENCH_REPEAT=1
rounds=${BENCH_ROUNDS:-21}
source tools/pdfprint/bench/bench_common.sh

# A PDF of one blank A4 page, written out whole (objects and their offsets).
blank_pdf() {
  local out=$1 body offsets=() i
  local objects=("<< /Type /Catalog /Pages 2 0 R >>" "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> >>")
  body=$'%PDF-1.4\n'
  for i in "${!objects[@]}"; do
    offsets+=("${#body}")
    body+="$((i + 1)) 0 obj"$'\n'"${objects[$i]}"$'\nendobj\n'
  done
  local xref=${#body}
  body+=$'xref\n'"0 $((${#objects[@]} + 1))"$'\n0000000000 65535 f \n'
  for i in "${offsets[@]}"; do body+="$(printf '%010d 00000 n ' "$i")"$'\n'; done
  body+="trailer"$'\n'"<< /Size $((${#objects[@]} + 1)) /Root 1 0 R >>"$'\nstartxref\n'"$xref"$'\n%%EOF\n'
  printf '%s' "$body" > "$out"
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

blank_pdf "$work/blank.pdf"
pages=("$work/blank.pdf" "$build/tools/pdfprint/sample.pdf")
declare -A goal=([blank.pdf]=0.25 [sample.pdf]=0.333)
command_of() {  # the command line of $1 (cmd, before or gs) printing page 1 of $2
  case $1 in
    cmd) echo "$pdfprint -q --sysroot $work/root --resolution 600 --pages 1 -o $work/cmd.prn $2" ;;
    before) echo "$before -q --sysroot $work/root-before --resolution 600 --pages 1 -o $work/before.prn $2" ;;
    gs) echo "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pxlcolor -r600 -dFirstPage=1 -dLastPage=1 -sOutputFile=$work/gs.prn $2" ;;
    floor) echo "pdfinfo -v" ;;
    libs) echo "$pdfprint --help" ;;
  esac
}
who=(cmd gs floor libs)
[ -z "$before" ] || who+=(before)

printf "%-12s %-8s %9s %9s %9s %9s %9s %9s\n" page command "cpu ms" "wall ms" "cpu / gs" "wall / gs" \
  "user ms" "system ms"
for pdf in "${pages[@]}"; do
  name=$(basename "$pdf")
  # Warm the system roots (the first print installs the printer and keeps
  # the installed fonts' list) and the files' pages.
  for w in "${who[@]}"; do
    read -r -a line <<< "$(command_of "$w" "$pdf")"
    if [ "$w" = floor ] || [ "$w" = libs ]; then "${line[@]}" > /dev/null 2>&1; else "${line[@]}" > /dev/null; fi
  done
  declare -A cpus=() walls=() users=() systems=()
  for ((round = 0; round < rounds; round++)); do
    order=("${who[@]}")
    [ $((round % 2)) -eq 0 ] || order=($(printf '%s\n' "${who[@]}" | tac))
    for w in "${order[@]}"; do
      read -r -a line <<< "$(command_of "$w" "$pdf")"
      out=${line[-2]}
      [ "$w" = gs ] && out=$work/gs.prn
      [ "$w" = floor ] || [ "$w" = libs ] && out=/dev/null
      measure "$out" "${line[@]}"
      cpus[$w]="${cpus[$w]:-} $cpu" walls[$w]="${walls[$w]:-} $seconds"
      users[$w]="${users[$w]:-} $user_cpu" systems[$w]="${systems[$w]:-} $system_cpu"
    done
  done
  # shellcheck disable=SC2086
  gs_cpu=$(median ${cpus[gs]}) gs_wall=$(median ${walls[gs]})
  for w in "${who[@]}"; do
    # shellcheck disable=SC2086
    c=$(median ${cpus[$w]}) s=$(median ${walls[$w]}) u=$(median ${users[$w]}) k=$(median ${systems[$w]})
    printf "%-12s %-8s %9.1f %9.1f %9s %9s %9.1f %9.1f\n" "$name" "$w" \
      "$(awk -v v="$c" 'BEGIN { print v * 1000 }')" "$(awk -v v="$s" 'BEGIN { print v * 1000 }')" \
      "$(ratio "$c" "$gs_cpu")" "$(ratio "$s" "$gs_wall")" "$(awk -v v="$u" 'BEGIN { print v * 1000 }')" \
      "$(awk -v v="$k" 'BEGIN { print v * 1000 }')"
    [ "$w" = gs ] || [ "$w" = floor ] || [ "$w" = libs ] && continue
    gather "$w cpu / gs" "$(ratio "$c" "$gs_cpu")"
    [ "$w" = cmd ] && { below "$(ratio "$c" "$gs_cpu")" "${goal[$name]}" ||
      miss "$name: the print takes $(ratio "$c" "$gs_cpu") of Ghostscript's processor time (goal: under ${goal[$name]})"; }
  done
done

# Processor time split (perf, where it may sample): the command's own
# process before it forks its worker, the worker (its threads too) and the
# command after the fork, each the median of BENCH_SPLITS prints (default
# 7) sampled every 0.1 ms of processor time; perf's own cost is in them.
split_cpu() {  # prints "before worker after" in ms for one print of command line "$@"
  perf record -q -e task-clock -c 100000 -o "$work/split.data" -- "${pin[@]}" "$@" > /dev/null 2>&1 || return 1
  perf script -i "$work/split.data" --show-task-events -F pid,tid,time,event 2> /dev/null | awk '
    /PERF_RECORD_COMM exec/ && cmd == "" { split($1, id, "/"); cmd = id[1] }
    /PERF_RECORD_FORK/ && worker == "" && cmd != "" {
      split($1, id, "/"); if (id[1] != cmd) next
      match($0, /FORK\([0-9]+/); worker = substr($0, RSTART + 5, RLENGTH - 5)
    }
    /task-clock/ {
      split($1, id, "/")
      if (id[1] == cmd) { if (worker == "") b++; else a++ } else if (id[1] == worker) w++
    }
    END { printf "%.1f %.1f %.1f\n", b / 10, w / 10, a / 10 }'
}
if command -v perf > /dev/null && perf stat -e task-clock true > /dev/null 2>&1; then
  echo
  printf "%-12s %-8s %12s %12s %12s   %s\n" page command "before ms" "worker ms" "after ms" \
    "(processor time sampled by perf, medians of ${BENCH_SPLITS:-7})"
  for pdf in "${pages[@]}"; do
    for w in "${who[@]/gs/}"; do
      [ -n "$w" ] && [ "$w" != floor ] && [ "$w" != libs ] || continue
      read -r -a line <<< "$(command_of "$w" "$pdf")"
      befores=() workers=() afters=()
      for ((i = 0; i < ${BENCH_SPLITS:-7}; i++)); do
        parts=$(split_cpu "${line[@]}") && [ -n "$parts" ] || continue
        read -r b0 w0 a0 <<< "$parts"
        befores+=("$b0") workers+=("$w0") afters+=("$a0")
      done
      [ ${#befores[@]} -gt 0 ] || continue
      printf "%-12s %-8s %12s %12s %12s\n" "$(basename "$pdf")" "$w" "$(median "${befores[@]}")" \
        "$(median "${workers[@]}")" "$(median "${afters[@]}")"
    done
  done
fi

# What a page of memory costs this machine (page_cost: processor time for a
# page a process touches first, one touched again, and in a forked child one
# it only reads of its parent's and one it writes), beside how many pages
# each print is given (its page faults, perf, the worker's included). A
# print makes some thousand of them: where a page costs microseconds, they
# and not the instructions decide its processor time.
echo
echo "a page of memory, microseconds of processor time (page_cost):"
"${pin[@]}" "$build/tools/pdfprint/page_cost" | awk '{ printf "  %-12s %8.2f\n", $1, $2 }'
if command -v perf > /dev/null && perf stat -e page-faults true > /dev/null 2>&1; then
  printf "%-12s %-8s %12s\n" page command "page faults"
  for pdf in "${pages[@]}"; do
    for w in "${who[@]}"; do
      [ "$w" != floor ] && [ "$w" != libs ] || continue
      read -r -a line <<< "$(command_of "$w" "$pdf")"
      perf stat -x, -e page-faults -o "$work/faults" -- "${pin[@]}" "${line[@]}" > /dev/null 2>&1 || continue
      printf "%-12s %-8s %12s\n" "$(basename "$pdf")" "$w" "$(awk -F, '/page-faults/ { print $1 }' "$work/faults")"
    done
  done
fi

# Instructions (callgrind): the command's process is dumped as it forks
# its worker (part 1: before the worker; its last part: after), the
# worker's counts begin at the fork.
if command -v valgrind > /dev/null; then
  echo
  printf "%-12s %-8s %12s %12s %12s %12s %9s\n" page command before worker after total "/ gs"
  for pdf in "${pages[@]}"; do
    name=$(basename "$pdf")
    for w in gs "${who[@]/gs/}"; do
      [ -n "$w" ] && [ "$w" != floor ] && [ "$w" != libs ] || continue
      rm -rf "$work/cg" && mkdir "$work/cg"
      read -r -a line <<< "$(command_of "$w" "$pdf")"
      valgrind -q --tool=callgrind --trace-children=yes --dump-before=fork \
        --callgrind-out-file="$work/cg/out.%p" "${line[@]}" > /dev/null 2>&1
      summary() { grep -h -m1 '^summary:\|^totals:' "$@" | awk '{ s += $2 } END { print s + 0 }'; }
      if [ "$w" = gs ]; then
        gs_total=$(summary "$work"/cg/out.*)
        printf "%-12s %-8s %12s %12s %12s %12s\n" "$name" gs - - - "$gs_total"
        continue
      fi
      # The command's process: the file with parts (out.PID.1 and out.PID);
      # the worker: the other.
      first=$(ls "$work"/cg/out.*.1)
      parent=${first%.1}
      before_n=$(summary "$first") after_n=$(summary "$parent")
      worker_n=0
      for f in "$work"/cg/out.*; do
        [ "$f" = "$first" ] || [ "$f" = "$parent" ] || worker_n=$((worker_n + $(summary "$f")))
      done
      total=$((before_n + worker_n + after_n))
      printf "%-12s %-8s %12s %12s %12s %12s %9s\n" "$name" "$w" "$before_n" "$worker_n" "$after_n" \
        "$total" "$(ratio "$total" "$gs_total")"
    done
  done
fi
finish fixed_cost
