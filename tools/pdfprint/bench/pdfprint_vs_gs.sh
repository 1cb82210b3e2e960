#!/usr/bin/env bash
# CPU and wall time, peak memory and job size of the print command's raster
# mode against Ghostscript's PCL XL colour device on the same PDFs,
# measured side by side in one run and shown as ratios (print command /
# Ghostscript; below 1 the command is cheaper, leaner or smaller). The
# command prints at 600 dpi with lossless and with JPEG image compression;
# Ghostscript at 600 and at 300 dpi. The goal on every PDF: against
# Ghostscript at the same 600 dpi, less CPU and a job no larger; the PDFs
# that miss it are named and the script exits 1. Geometric means of the
# ratios close the table. Not run by CI.
#   tools/pdfprint/bench/pdfprint_vs_gs.sh [FILE.pdf ...]
# Without files: the PDFs vector_vs_gs.sh takes, their first $BENCH_PAGES pages
# (default 3). With BENCH_BEFORE another build of the command is measured
# beside it (see bench_common.sh).
set -euo pipefail
cd "$(dirname "$0")/../../.."
source tools/pdfprint/bench/bench_common.sh

printf "%-28s %-13s %-6s %6s %6s %6s %6s   %s\n" file images gs-dpi cpu wall memory size \
  "command: cpu s, wall s, MB, bytes / gs: cpu s, wall s, MB, bytes"
for pdf in "${files[@]}"; do
  name=$(basename "$pdf")
  # The same pages on both sides.
  range=(--pages "1-$pages")
  gsrange=(-dFirstPage=1 "-dLastPage=$pages")
  # Warm the system roots (first use installs the printer).
  "$pdfprint" -q --sysroot "$work/root" -o "$work/warm.prn" "${range[@]}" "$pdf" || continue
  [ -z "$before" ] || "$before" -q --sysroot "$work/root-before" -o "$work/warm.prn" "${range[@]}" "$pdf" || continue
  declare -A gs_c=() gs_s=() gs_k=() gs_b=()
  for dpi in 600 300; do
    measure "$work/gs.prn" gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pxlcolor "-r$dpi" "${gsrange[@]}" \
      "-sOutputFile=$work/gs.prn" "$pdf" || continue 2
    gs_c[$dpi]=$cpu gs_s[$dpi]=$seconds gs_k[$dpi]=$kilobytes gs_b[$dpi]=$bytes
  done
  for compression in lossless jpeg; do
    for who in after before; do
      [ "$who" = before ] && [ -z "$before" ] && continue
      program=$pdfprint root=$work/root label=$compression
      [ "$who" = before ] && program=$before root=$work/root-before label="$compression old"
      measure "$work/cmd.prn" "$program" -q --sysroot "$root" --mode raster --resolution 600 --compression "$compression" \
        "${range[@]}" -o "$work/cmd.prn" "$pdf" || continue
      cc=$cpu cs=$seconds ck=$kilobytes cb=$bytes
      for dpi in 600 300; do
        c=$(ratio "$cc" "${gs_c[$dpi]}") w=$(ratio "$cs" "${gs_s[$dpi]}")
        m=$(ratio "$ck" "${gs_k[$dpi]}") b=$(ratio "$cb" "${gs_b[$dpi]}")
        printf "%-28s %-13s %-6s %6s %6s %6s %6s   %s, %s, %s, %s / %s, %s, %s, %s\n" "$name" "$label" "$dpi" \
          "$c" "$w" "$m" "$b" "$cc" "$cs" "$((ck / 1024))" "$cb" \
          "${gs_c[$dpi]}" "${gs_s[$dpi]}" "$((gs_k[$dpi] / 1024))" "${gs_b[$dpi]}"
        for kind in cpu:$c wall:$w memory:$m size:$b; do
          gather "$label ${kind%%:*} / gs -r$dpi" "${kind#*:}"
        done
        if [ "$who" = after ] && [ "$dpi" = 600 ]; then
          [ "$c" = - ] || below "$c" 0.999 || miss "$name ($compression): not cheaper than Ghostscript (cpu ratio $c)"
          below "$b" 1 || miss "$name ($compression): job larger than Ghostscript's (size ratio $b)"
        fi
      done
      if [ "$who" = before ]; then
        gather "$compression cpu, this build / before" "$(ratio "$after_c" "$cc")"
        gather "$compression memory, this build / before" "$(ratio "$after_k" "$ck")"
      else
        after_c=$cc after_k=$ck
      fi
    done
  done
done
echo
echo "geometric means (ratios):"
geomeans
finish pdfprint_vs_gs
