#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# folio run move of 1,000 scattered pages of a 20,000-page file after page 10,000 (the whole
# process) beside qpdf --empty --pages writing the same order. Files: mkpdf flat and mkpdf with
# /Pages nodes of 10 kids. Rounds interleave the tools; each output is checked (qpdf --check,
# page count, the text of sampled pages with pdftotext against the input's page that belongs
# there) before its time counts. Medians of the wall time and of GNU time's peak RSS.
# Usage: bench/folio_run_move.sh [build folder] [rounds]
# TOOLS= runs only the tools named; with BASE=<another build>/bin the tool folio-base runs that
# build's folio the same way, to set two builds side by side.
set -eu
bin=${1:-build}/bin
rounds=${2:-5}
work=$(mktemp -d /dev/shm/folio-move-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
pages=20000
moved=1000
after=10000

for tool in qpdf pdftotext /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool (make bench installs it)" >&2; exit 1; }
done

# The same scattered set as the delete bench: 1 + i * 7919 mod 20000.
awk -v n=$pages -v g=$moved 'BEGIN { for (i = 0; i < g; i++) print 1 + (i * 7919) % n }' |
    sort -n > "$work/moved"
selection=$(paste -sd, "$work/moved")
# The input page at each output position: the others up to page 10,000, the moved pages in
# order, the others after it.
awk -v n=$pages -v a=$after 'NR == FNR { m[$1] = 1; list[++k] = $1; next }
    END { for (p = 1; p <= a; p++) if (!(p in m)) print p
          for (i = 1; i <= k; i++) print list[i]
          for (p = a + 1; p <= n; p++) if (!(p in m)) print p }' "$work/moved" /dev/null \
    > "$work/order"
# The same order as qpdf page ranges: runs "a-b".
qpdf_ranges=$(awk 'NR == 1 { s = e = $1; next } $1 == e + 1 { e = $1; next }
    { print (s == e ? s : s "-" e); s = e = $1 } END { print (s == e ? s : s "-" e) }' \
    "$work/order" | paste -sd,)
# Sampled output positions: both ends, both edges of the block, and every 1,999th.
block=$(awk -v a=$after 'NR == FNR { if ($1 <= a) k++; next } END { print a - k + 1 }' \
    "$work/moved" /dev/null)
samples=$( (echo 1; echo $pages; echo $((block - 1)); echo $block; echo $((block + moved - 1))
    echo $((block + moved)); seq 1999 1999 $pages) | sort -nu)

"$bin/mkpdf" --pages $pages "$work/flat.pdf"
"$bin/mkpdf" --pages $pages --fanout 10 "$work/nested.pdf"
files="flat nested"

page_text() { pdftotext -f "$2" -l "$2" "$1" - 2>/dev/null; }

# The input's text of each sampled output position.
expected_samples() {
    for p in $samples; do
        q=$(sed -n "${p}p" "$work/order")
        page_text "$work/$1.pdf" "$q" > "$work/$1.expect.$p"
    done
}

# run TOOL FILE: one timed job; prints "seconds peak-kB", or fails when the output is wrong.
run() {
    in="$work/$2.pdf"
    out="$work/out-$1.pdf"
    rm -f "$out"
    case $1 in
    folio) set -- env QT_QPA_PLATFORM=offscreen FOLIO_SETTINGS_DIR="$work/settings" \
               "$bin/folio" run move --pages "$selection" --after $after "$in" -o "$out" ;;
    folio-incremental) set -- env QT_QPA_PLATFORM=offscreen FOLIO_SETTINGS_DIR="$work/settings" \
               "$bin/folio" run move --incremental --pages "$selection" --after $after "$in" \
               -o "$out" ;;
    folio-base) set -- env QT_QPA_PLATFORM=offscreen FOLIO_SETTINGS_DIR="$work/settings" \
               "${BASE:?BASE names the other build's bin folder}/folio" run move --pages "$selection" --after $after "$in" -o "$out" ;;
    qpdf) set -- qpdf --empty --pages "$in" "$qpdf_ranges" -- "$out" ;;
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
    [ "$(qpdf --show-npages "$out")" -eq $pages ] ||
        { echo "$1 on $2: wrong page count" >&2; return 1; }
    for p in $samples; do
        page_text "$out" "$p" | cmp -s - "$work/$2.expect.$p" ||
            { echo "$1 on $2: page $p is not the page that belongs there" >&2; return 1; }
    done
    echo "$(awk "BEGIN { print $end - $start }") $(cat "$work/time")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

tools=${TOOLS:-folio folio-incremental qpdf}
echo "load before: $(cat /proc/loadavg)"
for f in $files; do
    expected_samples "$f"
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
    case " $tools " in *" qpdf "*) ;; *) continue ;; esac
    for t in $tools; do
        case $t in folio*) ;; *) continue ;; esac
        awk -v f="$(cat "$work/$f.$t.median")" -v q="$(cat "$work/$f.qpdf.median")" -v name="$f" \
            -v t="$t" 'BEGIN { printf "%s: qpdf %.3f s; %s %.3f s; qpdf / %s %.1fx\n",
                name, q, t, f, t, q / f }' >&2
    done
done
