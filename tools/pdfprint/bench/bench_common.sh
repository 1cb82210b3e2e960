# Shared by the print command's benchmark scripts (sourced, run from the
# top of the tree): checks for GNU time, builds the command as `make print`
# does (optimised, without sanitizers, in build-release/ or $BENCH_BUILD_DIR),
# picks the PDFs (the arguments, or the default set) and defines measure and
# ratio.
if [ ! -x /usr/bin/time ]; then
  echo "$(basename "$0" .sh): needs GNU time (apt-get install time)" >&2
  exit 2
fi
build=${BENCH_BUILD_DIR:-build-release}
make -s release-configure RELEASE_DIR="$build" > /dev/null
cmake --build "$build" -j "${JOBS:-3}" --target pdfprint > /dev/null
pdfprint="$build/tools/pdfprint/pdfprint"

pages=${BENCH_PAGES:-3}  # of long documents
if [ $# -gt 0 ]; then
  files=("$@")
else
  files=("$build/tools/pdfprint/sample.pdf" /usr/share/cups/data/default-testpage.pdf
         /usr/share/cups/data/form_english.pdf /usr/share/doc/ghostscript/GS9_Color_Management.pdf)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command; sets seconds, kilobytes (peak resident) and bytes (of $out).
measure() {
  local out=$1
  shift
  rm -f "$out"
  if ! /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2> "$work/err"; then
    echo "failed: $*" >&2
    cat "$work/err" >&2
    return 1
  fi
  read -r seconds kilobytes < "$work/time"
  bytes=$(stat -c %s "$out")
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
