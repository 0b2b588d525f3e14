#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# folio run insert of 20 blank A4 pages after each of 50 pages (every 400th) of a 20,000-page
# file, flat and with a nested page tree (mkpdf --fanout 10), the whole process, beside peers
# that insert blank pages from a file of 20 blank pages: qpdf --pages, pdftk cat and mutool
# merge. Rounds are interleaved (each round runs every tool once, in turn); medians of the
# rounds. Every output is checked with qpdf --check, its page count, and pdftotext: the
# numbered pages in order with exactly 20 pages without text after every 400th.
# Usage: bench/folio_run_insert.sh [build folder] [rounds]; TOOLS="folio pdftk" runs only those
set -eu
bin=${1:-build}/bin
rounds=${2:-5}
work=$(mktemp -d /dev/shm/folio-insert-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$bin/mkpdf" --pages 20000 "$work/flat.pdf"
"$bin/mkpdf" --pages 20000 --fanout 10 "$work/nested.pdf"

# One blank A4 page (595.28 x 841.89 points, 210 x 297 mm) with a real cross-reference table,
# then 20 of them.
awk 'BEGIN {
    o[1] = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    o[2] = "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
    o[3] = "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.2756 841.8898] /Resources << >> >>\nendobj\n"
    out = "%PDF-1.4\n"
    for (i = 1; i <= 3; i++) { at[i] = length(out); out = out o[i] }
    xref = length(out)
    out = out "xref\n0 4\n0000000000 65535 f \n"
    for (i = 1; i <= 3; i++) out = out sprintf("%010d 00000 n \n", at[i])
    printf "%s", out "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" xref "\n%%EOF\n"
}' > "$work/blank1.pdf"
qpdf --check "$work/blank1.pdf" >/dev/null
qpdf --empty --pages "$work/blank1.pdf" 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1 -- \
    "$work/blank20.pdf"

points=$(seq 400 400 20000 | paste -sd, -)
# The peers' page lists: the input's pages 1-400, the blank file, 401-800, the blank file, ...
qpdf_pages=$(seq 400 400 20000 | awk -v b="$work/blank20.pdf" \
    '{ printf ". %d-%d %s 1-20 ", $1 - 399, $1, b }')
pdftk_pages=$(seq 400 400 20000 | awk '{ printf "A%d-%d B ", $1 - 399, $1 }')
mutool_pages=$(seq 400 400 20000 | awk -v b="$work/blank20.pdf" \
    '{ printf "IN %d-%d %s ", $1 - 399, $1, b }')

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run() { # tool input output
    case $1 in
    folio)
        QT_QPA_PLATFORM=offscreen FOLIO_SETTINGS_DIR="$work/settings" \
            "$bin/folio" run insert --size A4 --count 20 --at "$points" "$2" -o "$3" >/dev/null ;;
    folio-incremental)
        QT_QPA_PLATFORM=offscreen FOLIO_SETTINGS_DIR="$work/settings" \
            "$bin/folio" run insert --incremental --size A4 --count 20 --at "$points" "$2" \
            -o "$3" >/dev/null ;;
    qpdf)
        # shellcheck disable=SC2086
        qpdf "$2" --pages $qpdf_pages -- "$3" ;;
    pdftk)
        # shellcheck disable=SC2086
        pdftk A="$2" B="$work/blank20.pdf" cat $pdftk_pages output "$3" ;;
    mutool)
        # shellcheck disable=SC2046,SC2086
        mutool merge -o "$3" $(echo $mutool_pages | sed "s|IN|$2|g") ;;
    esac
}

check() { # output
    qpdf --check "$1" >/dev/null 2>&1 || { echo "qpdf --check failed: $1" >&2; exit 1; }
    [ "$(qpdf --show-npages "$1")" = 21000 ] || { echo "wrong page count: $1" >&2; exit 1; }
    pdftotext "$1" - | awk -v RS='\f' '
        NR > 21000 { next }
        { gsub(/[[:space:]]+/, " ") }
        /Page [0-9]+/ { match($0, /Page [0-9]+/); n = substr($0, RSTART + 5, RLENGTH - 5) + 0
                        if (blanks != (n % 400 == 1 && n > 1 ? 20 : 0) || n != last + 1) bad = 1
                        last = n; blanks = 0; next }
        { blanks++ }
        END { if (bad || last != 20000 || blanks != 20) { print "wrong pages in " FILENAME; exit 1 } }
    ' || { echo "pdftotext check failed: $1" >&2; exit 1; }
}

tools=${TOOLS:-"folio folio-incremental qpdf pdftk mutool"}
for tree in flat nested; do
    for round in $(seq "$rounds"); do
        for tool in $tools; do
            out="$work/$tree-$tool.pdf"
            start=$(now)
            run "$tool" "$work/$tree.pdf" "$out" 2>"$work/$tool.err" ||
                { echo "$tool failed:" >&2; cat "$work/$tool.err" >&2; exit 1; }
            end=$(now)
            awk "BEGIN { print $end - $start }" >> "$work/$tree-$tool.times"
            [ "$round" = 1 ] && check "$out"
            rm -f "$out"
        done
    done
done

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-18s %10s %10s\n' tool flat nested
for tool in $tools; do
    printf '%-18s %10.3f %10.3f\n' "$tool" "$(median < "$work/flat-$tool.times")" \
        "$(median < "$work/nested-$tool.times")"
done
for tree in flat nested; do
    best=$(for tool in qpdf pdftk mutool; do
        [ -f "$work/$tree-$tool.times" ] && median < "$work/$tree-$tool.times"
    done | sort -n | head -1)
    for folio in folio folio-incremental; do
        [ -f "$work/$tree-$folio.times" ] || continue
        awk -v t="$tree" -v n="$folio" -v f="$(median < "$work/$tree-$folio.times")" -v b="$best" \
            'BEGIN { printf "%s: fastest peer / %s = %.1fx\n", t, n, b / f }'
    done
done
