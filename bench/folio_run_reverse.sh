#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# folio run reverse on a 20,000-page file (the whole process) beside the engine's own load +
# reverse + save of the same file in the same form (full, compact: what folio run writes), each
# the median of five runs. Usage: bench/folio_run_reverse.sh [build folder]
set -eu
bin=${1:-build}/bin
work=$(mktemp -d /dev/shm/folio-run-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$bin/mkpdf" --pages 20000 "$work/in.pdf"
now() { date +%s.%N; }
median() { sort -n | sed -n 3p; }
for i in 1 2 3 4 5; do
    start=$(now)
    QT_QPA_PLATFORM=offscreen FOLIO_SETTINGS_DIR="$work/settings" \
        "$bin/folio" run reverse "$work/in.pdf" -o "$work/out.pdf" >/dev/null 2>&1
    end=$(now)
    awk "BEGIN { print $end - $start }"
    rm -f "$work/out.pdf"
done | median > "$work/folio"
for i in 1 2 3 4 5; do
    start=$(now)
    "$bin/bench_pdfengine" engine ops compact reverse "$work/in.pdf" "$work/out.pdf" "" \
        > "$work/engine.$i"
    end=$(now)
    awk "BEGIN { print $end - $start }" > "$work/process.$i"
    rm -f "$work/out.pdf"
done
process=$(cat "$work"/process.* | median)
own=$(for i in 1 2 3 4 5; do awk '{ print $2 + $4 + $6 }' "$work/engine.$i"; done | median)
folio=$(cat "$work/folio")
echo "folio run reverse, whole process: $folio s"
echo "engine process (load + reverse + compact save): $process s"
awk -v f="$folio" -v p="$process" -v o="$own" 'BEGIN {
    printf "engine'"'"'s own load + reverse + save: %.3f s\n", o / 1000
    printf "folio / engine'"'"'s own: %.2f\nfolio / engine process: %.2f\n", f * 1000 / o, f / p
}' 
