#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# folio run detect-blank (the whole process) on a 2,000- and a 20,000-page mixed file (mkpdf
# --mixed: bench_pdfengine's corpus, text, graphics and images, every 20th page one of the
# labelled kinds) beside pdftoppm -r 20,
# mutool draw -r 20 and gs inkcov on the same cores: one core (taskset -c 0; folio --threads 1,
# the peers as one process) and all cores (folio --threads 0, the peers as one process per core
# on page ranges). Each cell is the median of ROUNDS interleaved rounds (default 3). The peers'
# time is their rendering alone; their verdicts come from counting afterwards, untimed, with the
# engine's rule (ink: grey 223 or darker, an 18-point margin left out). Errors: pages called
# blank that are not / blank pages missed, against the labels.
# Usage: [ROUNDS=3] [PAGES="2000 20000"] bench/folio_run_detect_blank.sh [build folder]
set -eu
bin=$(cd "${1:-build}/bin" && pwd)
rounds=${ROUNDS:-3}
cores=$(nproc)
work=$(mktemp -d /dev/shm/folio-detect-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen FOLIO_SETTINGS_DIR="$work/settings"

now() { date +%s.%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# Blank pages (one-based, one a line) from PGM files named <prefix>-<page>.pgm.
count_pgm() {
    python3 - "$1" <<'PY'
import sys, glob, re
folder, dpi = sys.argv[1], 20
margin = int(round(18 * dpi / 72))
for path in sorted(glob.glob(folder + "/*.pgm"), key=lambda p: int(re.findall(r"(\d+)\.pgm$", p)[0])):
    data = open(path, "rb").read()
    parts = data.split(maxsplit=4)
    w, h, body = int(parts[1]), int(parts[2]), parts[4]
    ink = False
    for y in range(margin, h - margin):
        row = body[y * w + margin:(y + 1) * w - margin]
        if row and min(row) <= 223:
            ink = True
            break
    if not ink:
        print(int(re.findall(r"(\d+)\.pgm$", path)[0]))
PY
}

# "false / missed" of a one-based list against the labels.
errors() {
    python3 - "$1" "$2" <<'PY'
import sys
said = set(int(x) for x in open(sys.argv[1]).read().split())
truth = set(int(x) for x in open(sys.argv[2]).read().split())
print("%d / %d" % (len(said - truth), len(truth - said)))
PY
}

# folio's first line "2,4-6" as one page a line.
expand() {
    head -n 1 "$1" | tr ',' '\n' | awk -F- '$1 != "none" && NF { e = NF > 1 ? $2 : $1; for (i = $1; i <= e; i++) print i }'
}

ranges() { # pages chunks -> "first last" lines
    awk -v n="$1" -v k="$2" 'BEGIN { s = int((n + k - 1) / k); for (f = 1; f <= n; f += s) { l = f + s - 1; if (l > n) l = n; print f, l } }'
}

run_timed() { # label command... ; appends seconds to $work/t.<label>
    label=$1; shift
    start=$(now)
    "$@"
    end=$(now)
    awk "BEGIN { print $end - $start }" >> "$work/t.$label"
}

peers_all() { # tool file pages outdir
    tool=$1 file=$2 pages=$3 out=$4
    rm -rf "$out"; mkdir -p "$out"
    ranges "$pages" "$cores" | while read -r f l; do echo "$f $l"; done |
        xargs -P "$cores" -L 1 sh -c '
            case "$0" in
            pdftoppm) pdftoppm -q -r 20 -gray -f "$4" -l "$5" "$2" "$3/p" ;;
            mutool) mutool draw -q -r 20 -c gray -o "$3/p-%d.pgm" "$2" "$4-$5" 2>/dev/null ;;
            gs) gs -q -dSAFER -dBATCH -dNOPAUSE -r20 -sDEVICE=inkcov -dFirstPage="$4" -dLastPage="$5" -o - "$2" > "$3/ink-$4.txt" ;;
            esac' "$tool" _ "$file" "$out" 2>/dev/null || true
}

for pages in ${PAGES:-2000 20000}; do
    file="$work/mixed$pages.pdf"
    "$bin/mkpdf" --pages "$pages" --mixed "$work/labels$pages.txt" "$file"
    rm -f "$work"/t.*
    for r in $(seq "$rounds"); do
        run_timed folio1 taskset -c 0 "$bin/folio" run detect-blank "$file" --threads 1 > "$work/folio1.out" 2>/dev/null
        run_timed folioN "$bin/folio" run detect-blank "$file" --threads 0 > "$work/folioN.out" 2>/dev/null
        rm -rf "$work/r"; mkdir "$work/r"
        run_timed pdftoppm1 taskset -c 0 pdftoppm -q -r 20 -gray "$file" "$work/r/p"
        run_timed pdftoppmN peers_all pdftoppm "$file" "$pages" "$work/rN"
        [ "$r" = 1 ] && count_pgm "$work/r" > "$work/pdftoppm.blank" && count_pgm "$work/rN" > "$work/pdftoppmN.blank"
        rm -rf "$work/m"; mkdir "$work/m"
        if [ "$pages" -le 2000 ] || [ "$r" = 1 ]; then
            run_timed mutool1 taskset -c 0 mutool draw -q -r 20 -c gray -o "$work/m/p-%d.pgm" "$file" 2>/dev/null
        fi
        run_timed mutoolN peers_all mutool "$file" "$pages" "$work/mN"
        [ "$r" = 1 ] && count_pgm "$work/mN" > "$work/mutool.blank"
        if [ "$pages" -le 2000 ]; then
            run_timed gs1 taskset -c 0 gs -q -dSAFER -dBATCH -dNOPAUSE -r20 -sDEVICE=inkcov -o "$work/gs1.txt" "$file"
        fi
        run_timed gsN peers_all gs "$file" "$pages" "$work/gN"
        if [ "$r" = 1 ]; then
            (cd "$work/gN" && cat $(ls ink-*.txt | sort -t- -k2 -n)) |
                awk '{ if ($1 + $2 + $3 + $4 < 1e-5) print NR }' > "$work/gs.blank"
        fi
    done
    expand "$work/folio1.out" > "$work/folio1.blank"
    expand "$work/folioN.out" > "$work/folioN.blank"
    labels="$work/labels$pages.txt"
    cell() { [ -f "$work/t.$1" ] && median < "$work/t.$1" || echo "-"; }
    echo "pages $pages (labelled blank: $(wc -l < "$labels")), median of $rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
    printf '| pipeline | 1 core, s | %s cores, s | errors (false / missed) |\n|---|---|---|---|\n' "$cores"
    printf '| folio run detect-blank | %s | %s | %s |\n' "$(cell folio1)" "$(cell folioN)" "$(errors "$work/folioN.blank" "$labels")"
    printf '| pdftoppm -r 20 -gray (render only) | %s | %s | %s |\n' "$(cell pdftoppm1)" "$(cell pdftoppmN)" "$(errors "$work/pdftoppm.blank" "$labels")"
    printf '| mutool draw -r 20 -c gray (render only) | %s | %s | %s |\n' "$(cell mutool1)" "$(cell mutoolN)" "$(errors "$work/mutool.blank" "$labels")"
    printf '| gs -sDEVICE=inkcov -r20 | %s | %s | %s |\n' "$(cell gs1)" "$(cell gsN)" "$(errors "$work/gs.blank" "$labels")"
    [ "$(cat "$work/folio1.blank")" = "$(cat "$work/folioN.blank")" ] || echo "folio: 1 and $cores threads disagree"
    echo
done
