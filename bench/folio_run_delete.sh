#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# folio run delete of 1,000 scattered pages of a 20,000-page file (the whole process) beside
# qpdf --empty --pages, pdftk cat and mutool merge keeping the other 19,000 pages. Files: mkpdf
# flat, mkpdf with /Pages nodes of 10 kids, and the R reference manual joined to 20,000 pages
# when r-doc-pdf is installed. Rounds interleave the tools; each output is checked (qpdf --check,
# page count, the text of every kept page with pdftotext) before its time counts. Medians of the
# wall time and of GNU time's peak RSS.
# Usage: bench/folio_run_delete.sh [build folder] [rounds]
set -eu
bin=${1:-build}/bin
rounds=${2:-5}
work=$(mktemp -d /dev/shm/folio-delete-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
pages=20000
gone=1000

for tool in qpdf pdftk mutool pdftotext /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool (make bench installs it)" >&2; exit 1; }
done

# The same scattered set for every file: 1 + i * 7919 mod 20000 (7919 is prime, so all differ).
awk -v n=$pages -v g=$gone 'BEGIN { for (i = 0; i < g; i++) print 1 + (i * 7919) % n }' |
    sort -n > "$work/gone"
selection=$(paste -sd, "$work/gone")
# The kept pages as runs "a-b", in order.
awk -v n=$pages 'NR == FNR { gone[$1] = 1; next }
    END { for (p = 1; p <= n; p++) { if (p in gone) continue; if (s && p == e + 1) e = p;
          else { if (s) print (s == e ? s : s "-" e); s = e = p } } print (s == e ? s : s "-" e) }' \
    "$work/gone" /dev/null > "$work/kept"
kept_commas=$(paste -sd, "$work/kept")
kept_spaces=$(paste -sd' ' "$work/kept")

"$bin/mkpdf" --pages $pages "$work/flat.pdf"
"$bin/mkpdf" --pages $pages --fanout 10 "$work/nested.pdf"
files="flat nested"
# MANUAL=none leaves the manual out; TOOLS= runs only the tools named; with BASE=<another
# build>/bin the tool folio-base runs that build's folio the same way.
manual=${MANUAL:-/usr/share/doc/r-doc-pdf/manual/refman.pdf}
if [ -f "$manual" ]; then
    n=$(qpdf --show-npages "$manual")
    copies=$(( (pages + n - 1) / n ))
    set --
    i=0
    while [ $i -lt $copies ]; do set -- "$@" "$manual"; i=$((i + 1)); done
    qpdf --empty --pages "$@" -- "$work/joined.pdf"
    qpdf --empty --pages "$work/joined.pdf" 1-$pages -- "$work/manual.pdf"
    rm -f "$work/joined.pdf"
    files="$files manual"
fi

# Every kept page's text, in order, as pdftotext gives it (a form feed ends each page).
expected_text() {
    pdftotext "$1" - | awk -v list="$work/gone" -v n=$pages '
        BEGIN { while ((getline p < list) > 0) gone[p] = 1; RS = "\f" }
        NR <= n && !(NR in gone) { printf "%s\f", $0 }' > "$2"
}

# run TOOL FILE: one timed job; prints "seconds peak-kB", or fails when the output is wrong.
run() {
    in="$work/$2.pdf"
    out="$work/out-$1.pdf"
    rm -f "$out"
    case $1 in
    folio) set -- env QT_QPA_PLATFORM=offscreen FOLIO_SETTINGS_DIR="$work/settings" \
               "$bin/folio" run delete --pages "$selection" "$in" -o "$out" ;;
    folio-incremental) set -- env QT_QPA_PLATFORM=offscreen FOLIO_SETTINGS_DIR="$work/settings" \
               "$bin/folio" run delete --incremental --pages "$selection" "$in" -o "$out" ;;
    folio-base) set -- env QT_QPA_PLATFORM=offscreen FOLIO_SETTINGS_DIR="$work/settings" \
               "${BASE:?BASE names the other build's bin folder}/folio" run delete --pages "$selection" "$in" -o "$out" ;;
    qpdf) set -- qpdf --empty --pages "$in" "$kept_commas" -- "$out" ;;
    # shellcheck disable=SC2086
    pdftk) set -- pdftk "$in" cat $kept_spaces output "$out" ;;
    mutool) set -- mutool merge -o "$out" "$in" "$kept_commas" ;;
    esac
    tool=$1
    start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>"$work/log" ||
        { echo "$tool failed on $2: $(tail -2 "$work/log")" >&2; return 1; }
    end=$(date +%s.%N)
    set -- "$tool" "${in##*/}"
    set -- "$1" "${2%.pdf}"
    qpdf --check "$out" >/dev/null 2>&1 || [ $? -eq 3 ] ||
        { echo "$1 on $2: qpdf --check fails" >&2; return 1; }
    [ "$(qpdf --show-npages "$out")" -eq $((pages - gone)) ] ||
        { echo "$1 on $2: wrong page count" >&2; return 1; }
    pdftotext "$out" - | tr -d '\n' | cmp -s - "$work/$2.expected" ||
        { echo "$1 on $2: the kept pages' text differs" >&2; return 1; }
    echo "$(awk "BEGIN { print $end - $start }") $(cat "$work/time")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

tools=${TOOLS:-folio folio-incremental qpdf pdftk mutool}
echo "load before: $(cat /proc/loadavg)"
for f in $files; do
    expected_text "$work/$f.pdf" "$work/$f.expected.raw"
    tr -d '\n' < "$work/$f.expected.raw" > "$work/$f.expected"
    rm -f "$work/$f.expected.raw"
    r=1
    while [ "$r" -le "$rounds" ]; do
        for t in $tools; do
            run "$t" "$f" >> "$work/$f.$t"
        done
        r=$((r + 1))
    done
done
echo "load after: $(cat /proc/loadavg)"

printf '| file | %s |\n' "$(echo $tools | sed 's/ / | /g')"
for f in $files; do
    line="| $f ($(du -m "$work/$f.pdf" | cut -f1) MB) |"
    for t in $tools; do
        s=$(cut -d' ' -f1 "$work/$f.$t" | median)
        m=$(cut -d' ' -f2 "$work/$f.$t" | median)
        line="$line $s s, $((${m%.*} / 1024)) MB |"
        echo "$s" > "$work/$f.$t.median"
    done
    echo "$line"
    best=$(for t in $tools; do case $t in folio*) continue ;; esac; echo "$(cat "$work/$f.$t.median") $t"; done | sort -n | head -1)
    for t in $tools; do
        case $t in folio*) ;; *) continue ;; esac
        awk -v f="$(cat "$work/$f.$t.median")" -v b="$best" -v name="$f" -v t="$t" 'BEGIN {
            split(b, p, " "); printf "%s: fastest peer %s %.3f s; %s %.3f s; peer / %s %.1fx\n",
                name, p[2], p[1], t, f, t, p[1] / f }' >&2
    done
done
