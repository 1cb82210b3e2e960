# Shared by the print command's benchmark scripts (sourced, run from the
# top of the tree): builds the command as `make print` does (optimised,
# without sanitizers, in build-release/ or $BENCH_BUILD_DIR) and the runner
# that measures it (bench_run),
# picks the PDFs (the arguments, or the default set, which includes the
# generated scanned pages and spot-colour page) and defines measure,
# ratio, the geometric mean of ratios and the list of missed goals.
#
# BENCH_BEFORE names another build of the command (say main's, built in a
# second release folder): it is measured beside this one in the same run
# and the scripts print this build's figures as ratios of its figures.
# BENCH_PAGES is how many pages of each PDF are printed (default 3; 999
# prints whole documents);
# BENCH_REPEAT is how often a command that took less than a second of CPU is
# run, the median time counting (default 5); BENCH_CORES pins every measured
# command to those cores (`taskset -c`, e.g. 0,1).
build=${BENCH_BUILD_DIR:-build-release}
make -s release-configure RELEASE_DIR="$build" > /dev/null
cmake --build "$build" -j "${JOBS:-3}" --target pdfprint pxldump make_scan_pdf make_spot_pdf bench_run \
  bench_diff page_cost > /dev/null
pdfprint="$build/tools/pdfprint/pdfprint"
runner="$build/tools/pdfprint/bench_run"
pxldump="$build/tools/pxldump/pxldump"
differ="$build/tools/pdfprint/bench_diff"
repeat=${BENCH_REPEAT:-5}
before=${BENCH_BEFORE:-}
if [ -n "$before" ] && [ ! -x "$before" ]; then
  echo "$(basename "$0" .sh): BENCH_BEFORE=$before is not a program" >&2
  exit 2
fi
pin=()
[ -z "${BENCH_CORES:-}" ] || pin=(taskset -c "$BENCH_CORES")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A scanned document made of page $2 of $1: the page rendered at 200 dpi
# into an A4 JPEG image ($3: colour, or gray) and put on a page of its own,
# as a scanner writes it; answers the PDF's path.
scanned() {
  local source=$1 page=$2 kind=$3 gray=() components=3
  [ "$kind" = gray ] && gray=(-gray) components=1
  pdftocairo -jpeg -singlefile "${gray[@]}" -r 200 -scale-to-x 1654 -scale-to-y 2339 \
    -f "$page" -l "$page" "$source" "$work/scan-$kind"
  "$build/tools/pdfprint/make_scan_pdf" "$work/scanned-$kind.pdf" 1654 2339 "$components" \
    "$work/scan-$kind.jpg"
  echo "$work/scanned-$kind.pdf"
}

pages=${BENCH_PAGES:-3}  # of long documents
if [ $# -gt 0 ]; then
  files=("$@")
else
  files=("$build/tools/pdfprint/sample.pdf")
  for pdf in /usr/share/cups/data/default-testpage.pdf /usr/share/cups/data/form_english.pdf \
             /usr/share/doc/ghostscript/GS9_Color_Management.pdf \
             /usr/share/doc/libtasn1-doc/libtasn1.pdf \
             /usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf; do
    [ -f "$pdf" ] && files+=("$pdf")
  done
  # Scanned pages: the colour manual's figure of page 5 in colour and its
  # text of page 2 in gray (the sample's pages when it is missing).
  manual=/usr/share/doc/ghostscript/GS9_Color_Management.pdf
  if [ -f "$manual" ]; then
    files+=("$(scanned "$manual" 5 colour)" "$(scanned "$manual" 2 gray)")
  else
    sample=$build/tools/pdfprint/sample.pdf
    files+=("$(scanned "$sample" 1 colour)" "$(scanned "$sample" 2 gray)")
  fi
  # A page in two spot inks: fills, shadings and images in Separation and
  # DeviceN spaces.
  "$build/tools/pdfprint/make_spot_pdf" "$work/spot-inks.pdf"
  files+=("$work/spot-inks.pdf")
fi

# Runs a command (again while it is short, see BENCH_REPEAT); sets seconds
# (wall), cpu (user + system seconds; user_cpu and system_cpu apart),
# kilobytes (peak resident) and bytes (of $out).
measure() {
  local out=$1
  shift
  # Only a file the command writes is removed: never a device (/dev/null).
  [ ! -f "$out" ] || rm -f "$out"
  if ! "${pin[@]}" "$runner" "$work/time" "$work/err" "$repeat" "$@" 2> "$work/run-err"; then
    echo "failed: $*" >&2
    cat "$work/err" "$work/run-err" >&2
    return 1
  fi
  local user system
  read -r seconds user system kilobytes < "$work/time"
  user_cpu=$user system_cpu=$system
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.6f", u + s }')
  seconds=$(awk -v s="$seconds" 'BEGIN { printf "%.6f", s }')
  bytes=$(stat -c %s "$out")
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

# Whether ratio $1 is at most $2.
below() { awk -v r="$1" -v limit="$2" 'BEGIN { exit !(r != "-" && r + 0 <= limit + 0) }'; }

# Ratios are gathered by name (gather NAME RATIO) and their geometric
# means printed by geomeans, in the order the names first came.
declare -A logsum=() count=()
names=()
gather() {
  [ "$2" = "-" ] && return 0
  [ -n "${count[$1]:-}" ] || names+=("$1")
  logsum[$1]=$(awk -v s="${logsum[$1]:-0}" -v r="$2" 'BEGIN { printf "%.9f", s + log(r > 0 ? r : 1e-9) }')
  count[$1]=$(( ${count[$1]:-0} + 1 ))
}
geomeans() {
  local name
  for name in "${names[@]}"; do
    printf "  %-40s %s (%s PDFs)\n" "$name" \
      "$(awk -v s="${logsum[$name]}" -v n="${count[$name]}" 'BEGIN { printf "%.2f", exp(s / n) }')" \
      "${count[$name]}"
  done
}

# Goals missed (miss LINE), said at the end by finish, which exits 1 when
# there are any.
misses=()
miss() { misses+=("$1"); }
finish() {
  echo
  if [ ${#misses[@]} -eq 0 ]; then
    echo "$1: every goal met"
    exit 0
  fi
  echo "$1: goals missed:"
  printf "  %s\n" "${misses[@]}"
  exit 1
}
