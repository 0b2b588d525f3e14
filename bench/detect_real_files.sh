#!/bin/bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Blank-page detection on real manuals joined into one file, against `mutool draw -r 20 -c gray`
# and a pixel count by the engine's rule, on the same processors.
#
#   bench/detect_real_files.sh [build folder] [rounds] [pages]
#
# The file (default 5,000 pages) is joined with qpdf from the Debian documentation packages
# r-doc-pdf, octave-doc and libtasn1-doc, in /dev/shm. Each round runs, one after the other:
# the engine (`bench_pdfengine engine detect`, one process, every processor), then one mutool
# process per processor on page ranges, all at once, followed by the count (one process, every
# processor). Wall times from start to exit; medians over the rounds, and the median of the
# rounds' ratios. Both must find the same blank pages. ENGINE_BENCH, when set, is the
# bench_pdfengine that runs the engine's side (an older build, to compare).
set -euo pipefail

build=${1:-build}
rounds=${2:-7}
pages=${3:-5000}
bench=$(readlink -f "$build")/bin/bench_pdfengine
[ -x "$bench" ] || { echo "no $bench: build the bench first" >&2; exit 1; }
engine_bench=${ENGINE_BENCH:-$bench}
for tool in qpdf mutool bc; do
    command -v $tool > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

R=/usr/share/doc/r-doc-pdf/manual
O=/usr/share/doc/octave
T=/usr/share/doc/libtasn1-doc
sources=($R/refman.pdf $O/octave.pdf $R/R-FAQ.pdf $R/R-admin.pdf $R/R-data.pdf $R/R-exts.pdf
         $R/R-intro.pdf $R/R-ints.pdf $R/R-lang.pdf $O/liboctave.pdf $T/libtasn1.pdf
         $O/refcard-a4.pdf $O/refcard-legal.pdf $O/refcard-letter.pdf)
for f in "${sources[@]}"; do
    [ -r "$f" ] || { echo "missing $f (apt-get install r-doc-pdf octave-doc libtasn1-doc)" >&2; exit 1; }
done

work=$(mktemp -d /dev/shm/detect-real-XXXXXX)
trap 'rm -rf "$work"' EXIT
in=$work/real.pdf

# The manuals over and over until there are enough pages, then cut to the count.
list=()
total=0
while [ $total -lt $pages ]; do
    for f in "${sources[@]}"; do
        list+=("$f")
        total=$((total + $(qpdf --show-npages "$f")))
    done
done
qpdf --empty --pages "${list[@]}" -- "$work/joined.pdf"
qpdf --empty --pages "$work/joined.pdf" 1-$pages -- "$in"
[ "$(qpdf --show-npages "$in")" = "$pages" ] || { echo "joining failed" >&2; exit 1; }

cores=$(nproc)
mkdir -p "$work/settings"
printf '[BlankPages]\nthreads=%d\n' "$cores" > "$work/settings/folio.ini"

now() { date +%s.%N; }
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

echo "file: $pages pages, $(du -m "$in" | cut -f1) MB; $cores processors; load average $(cut -d' ' -f1 /proc/loadavg)"
engine=() peer=() ratio=()
for r in $(seq "$rounds"); do
    s=$(now)
    "$engine_bench" engine detect "$in" "$work/settings" > "$work/engine.txt"
    e=$(now)
    te=$(echo "$e - $s" | bc)

    rm -rf "$work/render"
    mkdir "$work/render"
    s=$(now)
    for k in $(seq 0 $((cores - 1))); do
        first=$((pages * k / cores + 1))
        last=$((pages * (k + 1) / cores))
        mutool draw -q -r 20 -c gray -o "$work/render/m%d.pgm" "$in" "$first-$last" 2> /dev/null &
    done
    wait
    "$bench" engine count "$work/render" "$pages" "$cores" > "$work/peer.txt"
    e=$(now)
    tp=$(echo "$e - $s" | bc)

    if [ "$(tail -1 "$work/engine.txt")" != "$(cat "$work/peer.txt")" ]; then
        echo "round $r: the blank pages differ" >&2
        echo "engine: $(tail -1 "$work/engine.txt")" >&2
        echo "peer:   $(cat "$work/peer.txt")" >&2
        exit 1
    fi
    engine+=("$te") peer+=("$tp") ratio+=("$(echo "scale=3; $tp / $te" | bc)")
    echo "round $r: engine $te s ($(head -1 "$work/engine.txt")), mutool + count $tp s," \
         "$(echo "scale=2; $tp / $te" | bc)x; load average $(cut -d' ' -f1 /proc/loadavg)"
done
echo "blank pages: $(tail -1 "$work/engine.txt" | wc -w | awk '{print $1 - 1}') (the same for both)"
echo "median: engine $(printf '%s\n' "${engine[@]}" | median) s, mutool + count" \
     "$(printf '%s\n' "${peer[@]}" | median) s, median ratio $(printf '%s\n' "${ratio[@]}" | median)x;" \
     "load average $(cut -d' ' -f1 /proc/loadavg)"
