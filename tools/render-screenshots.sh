#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# The README's pictures of folio, taken from a build under Xvfb: the empty window and the window
# on a real manual (the R reference manual of Debian's r-doc-pdf) at 100 % and 150 %, pages
# dragged over its thumbnails with the line where they go, the reverse command in progress on a
# large generated file, then the German dialogs (tools/render-dialogs.sh). PNGs into
# docs/images. Without the manual the window's pictures are skipped, with a line that says so.
# Usage: tools/render-screenshots.sh [build-dir] [output-dir]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$here/docs/images}
folio=$build/bin/folio
mkpdf=$build/bin/mkpdf
for binary in "$folio" "$mkpdf"; do
    if [ ! -x "$binary" ]; then
        echo "render-screenshots: no $(basename "$binary") in $build/bin (build it first)" >&2
        exit 1
    fi
done
command -v xvfb-run >/dev/null || { echo "render-screenshots: xvfb-run is missing (xvfb)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

manual=
for candidate in /usr/share/doc/r-doc-pdf/manual/refman.pdf /usr/share/R/doc/manual/refman.pdf; do
    if [ -r "$candidate" ]; then
        manual=$candidate
        break
    fi
done

# One folio per scale, on a settings folder of its own (no recent files, no use counts).
shoot() {
    scale=$1
    shift
    FOLIO_SETTINGS_DIR=$work/settings-$scale QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM=xcb \
        LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 2000x1400x24" \
        "$folio" --lang en --screenshots "$out" "$@"
}

if [ -n "$manual" ]; then
    # Large enough for the reversal to outlast the progress dialog's delay.
    "$mkpdf" --pages 200000 "$work/big.pdf"
    shoot 1 "$manual" "$work/big.pdf"
    shoot 1.5 "$manual" "$work/big.pdf"
    ls "$out"/folio-empty*.png "$out"/folio-window*.png "$out"/folio-arrange*.png \
        "$out"/folio-progress*.png
else
    echo "render-screenshots: no R reference manual (install r-doc-pdf); the window's pictures are skipped" >&2
fi

sh "$here/tools/render-dialogs.sh" "$build" "$out"
