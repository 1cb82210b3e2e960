#!/usr/bin/env bash
# The print command's vector mode against Ghostscript's PCL XL colour device
# at 600 dpi on the same pages, measured side by side in one run: CPU and
# wall time, peak memory and job size as ratios (command / Ghostscript;
# below 1 the command is cheaper, leaner or smaller), with poppler's own
# walk of the same pages as the floor: `pdftocairo -ps -level2` to
# /dev/null. PostScript level 2, like PCL XL, has no smooth shading, so the
# walk draws a page's shadings as pixels as the job must (level 3 writes
# them as PostScript shadings and would measure a job's pixels against a
# walk that draws none); on pages without shadings both levels cost the
# walk the same.
# Goals for vector mode on every PDF: less CPU than Ghostscript, a job no
# larger, at most twice the CPU of poppler's walk, and pages no further
# from the PDF than 1.15 times Ghostscript's: both jobs drawn by the
# project's renderer (pxldump --render) at 150 dpi, on the paper
# Ghostscript takes (A4 or Letter by the first page's size), and each
# page's mean absolute difference from poppler's render of the PDF page (0
# to 255) averaged over the pages. The renderer draws the printer's own
# fonts in stand-ins and both jobs' images as the printer would, so a
# page's difference says as much of the renderer as of the job: on text
# pages and scanned pages the vector job lies up to 13 % further than
# Ghostscript's, on others closer (docs/printing.md). A scanned page's
# job can be larger than Ghostscript's in the driver's lossless form (the
# colour one: delta row for colour images, the driver's rule; Ghostscript's
# run-length packs that scan tighter), so the size
# goal of a scanned page whose lossless job misses it holds for the same
# pages printed with --compression jpeg, measured beside it. Raster mode
# is measured beside it. The geometric means of the ratios close the table;
# the PDFs that miss a goal are named and the script exits 1. Not run by
# CI.
#   tools/pdfprint/bench/vector_vs_gs.sh [FILE.pdf ...]
# Without files: the project's sample, cups-filters' default-testpage.pdf and
# form_english.pdf, and the first pages ($BENCH_PAGES, default 3) of the manuals
# on the machine (ghostscript-doc's GS9_Color_Management.pdf, libtasn1's and
# shared-mime-info's), and two scanned pages made of the colour manual's,
# in colour and in gray (see bench_common.sh). With BENCH_BEFORE another
# build of the command is measured beside it.
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tools/pdfprint/bench/bench_common.sh

# The paper option of a PDF's first page as Ghostscript takes it: A4 or
# Letter, else none (the printer's own).
paper_of() {
  case "$(pdfinfo -f 1 -l 1 "$1" 2>/dev/null | sed -n 's/^Page.*size:.*(\(.*\))$/\1/p' | head -1)" in
    A4) echo "--paper a4" ;;
    letter) echo "--paper letter" ;;
  esac
}

# How far the pages of the vector job and of Ghostscript's job
# ($work/gs.prn) lie from the PDF $1 (see the goals above); sets near and
# gs_near (mean differences) and closer (pages where the vector job is
# closer) and drawn (pages compared).
closeness() {
  local pdf=$1 page d g paper
  read -r -a paper <<< "$(paper_of "$pdf")"
  "$pdfprint" -q --sysroot "$work/root" "${paper[@]}" --resolution 600 --compression lossless \
    --pages "1-$pages" -o "$work/near.prn" "$pdf"
  rm -rf "$work/draw"
  "$pxldump" --render --dpi 150 --out "$work/draw" "$work/near.prn" > /dev/null || true
  "$pxldump" --render --dpi 150 --out "$work/draw" "$work/gs.prn" > /dev/null || true
  near=0 gs_near=0 closer=0 drawn=0
  for ((page = 1; page <= pages; page++)); do
    [ -f "$work/draw/near-$page.png" ] && [ -f "$work/draw/gs-$page.png" ] || break
    pdftoppm -png -r 150 -f "$page" -l "$page" -singlefile "$pdf" "$work/draw/pdf" || break
    d=$("$differ" "$work/draw/near-$page.png" "$work/draw/pdf.png")
    g=$("$differ" "$work/draw/gs-$page.png" "$work/draw/pdf.png")
    near=$(awk -v s="$near" -v d="$d" 'BEGIN { print s + d }')
    gs_near=$(awk -v s="$gs_near" -v g="$g" 'BEGIN { print s + g }')
    below "$d" "$g" && closer=$((closer + 1))
    drawn=$((drawn + 1))
  done
  [ "$drawn" -gt 0 ] || return 1
  near=$(awk -v s="$near" -v n="$drawn" 'BEGIN { printf "%.3f", s / n }')
  gs_near=$(awk -v s="$gs_near" -v n="$drawn" 'BEGIN { printf "%.3f", s / n }')
}

printf "%-28s %-10s %6s %6s %6s %6s %7s   %s\n" file mode cpu wall memory size "cpu/pop" \
  "command: cpu s, wall s, MB, bytes / gs -r600: cpu s, wall s, MB, bytes"
for pdf in "${files[@]}"; do
  name=$(basename "$pdf")
  range=(--pages "1-$pages")
  # Warm the system roots (first use installs the printer).
  "$pdfprint" -q --sysroot "$work/root" -o "$work/warm.prn" "${range[@]}" "$pdf" || continue
  [ -z "$before" ] || "$before" -q --sysroot "$work/root-before" -o "$work/warm.prn" "${range[@]}" "$pdf" || continue
  measure "$work/gs.prn" gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pxlcolor -r600 -dFirstPage=1 "-dLastPage=$pages" \
    "-sOutputFile=$work/gs.prn" "$pdf" || continue
  gs_c=$cpu gs_s=$seconds gs_k=$kilobytes gs_b=$bytes
  measure /dev/null pdftocairo -ps -level2 -f 1 -l "$pages" "$pdf" /dev/null || continue
  pop_c=$cpu
  for mode in vector raster; do
    for who in after before; do
      [ "$who" = before ] && [ -z "$before" ] && continue
      program=$pdfprint root=$work/root label=$mode
      [ "$who" = before ] && program=$before root=$work/root-before label="$mode old"
      measure "$work/cmd.prn" "$program" -q --sysroot "$root" --mode "$mode" --resolution 600 \
        --compression lossless "${range[@]}" -o "$work/cmd.prn" "$pdf" || continue
      c=$(ratio "$cpu" "$gs_c") w=$(ratio "$seconds" "$gs_s") m=$(ratio "$kilobytes" "$gs_k")
      b=$(ratio "$bytes" "$gs_b") p=$(ratio "$cpu" "$pop_c")
      printf "%-28s %-10s %6s %6s %6s %6s %7s   %s, %s, %s, %s / %s, %s, %s, %s\n" "$name" "$label" \
        "$c" "$w" "$m" "$b" "$p" "$cpu" "$seconds" "$((kilobytes / 1024))" "$bytes" \
        "$gs_c" "$gs_s" "$((gs_k / 1024))" "$gs_b"
      for kind in cpu:$c wall:$w memory:$m size:$b; do
        gather "$label ${kind%%:*} / gs" "${kind#*:}"
      done
      gather "$label cpu / poppler's walk" "$p"
      if [ "$who" = before ]; then
        gather "$mode cpu, this build / before" "$(ratio "$after_c" "$cpu")"
        gather "$mode memory, this build / before" "$(ratio "$after_k" "$kilobytes")"
        gather "$mode size, this build / before" "$(ratio "$after_b" "$bytes")"
      else
        after_c=$cpu after_k=$kilobytes after_b=$bytes
      fi
      if [ "$label" = vector ]; then
        # A ratio of "-" was not measurable (a CPU time below 10 ms).
        [ "$c" = - ] || below "$c" 0.999 || miss "$name: vector mode not cheaper than Ghostscript (cpu ratio $c)"
        if [ "$who" = after ] && [[ "$name" == scanned-* ]] && ! below "$b" 1; then
          # A scanned photo larger in the lossless form: its size goal is the JPEG job's.
          measure "$work/jpeg.prn" "$program" -q --sysroot "$root" --mode vector --resolution 600 \
            --compression jpeg "${range[@]}" -o "$work/jpeg.prn" "$pdf" || continue
          j=$(ratio "$bytes" "$gs_b")
          printf "%-28s %-10s %s of Ghostscript's size with --compression jpeg (%s bytes)\n" "$name" \
            vector "$j" "$bytes"
          below "$j" 1 || miss "$name: vector job with --compression jpeg larger than Ghostscript's (size ratio $j)"
        else
          below "$b" 1 || miss "$name: vector job larger than Ghostscript's (size ratio $b)"
        fi
        [ "$p" = - ] || below "$p" 2 || miss "$name: vector mode over twice poppler's walk (cpu ratio $p)"
      fi
    done
  done
  if closeness "$pdf"; then
    r=$(ratio "$near" "$gs_near")
    printf "%-28s %-10s %s from the PDF: vector %s, gs %s (closer on %s of %s pages)\n" "$name" vector \
      "$r" "$near" "$gs_near" "$closer" "$drawn"
    gather "vector difference from the PDF / gs" "$r"
    below "$r" 1.15 || miss "$name: vector pages further from the PDF than 1.15 times Ghostscript's ($near, gs $gs_near)"
  else
    miss "$name: the pages could not be compared with the PDF"
  fi
done
echo
echo "geometric means (ratios; poppler's walk is pdftocairo -ps -level2 to /dev/null):"
geomeans
# Named as the script that ran it (text_vs_gs.sh runs this one).
finish "${BENCH_NAME:-vector_vs_gs}"
