#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# Writes PNG renders of the German dialogs (delete, insert, reverse, blank pages, merge panel) from
# a build into docs/images, drawn on an Xvfb with the system's fonts.
# Usage: tools/render-dialogs.sh [build-dir] [output-dir]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$here/docs/images}
test_binary=$build/bin/tst_translations
[ -x "$test_binary" ] || test_binary=$(find "$build" -name tst_translations -type f -perm -u+x | head -n 1)
if [ ! -x "$test_binary" ]; then
    echo "render-dialogs: no tst_translations in $build (build it first)" >&2
    exit 1
fi
mkdir -p "$out"
FOLIO_RENDER_DIR=$out QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
    xvfb-run -a -s "-screen 0 1600x1200x24" "$test_binary" \
    "dialogsSpeakTheLanguage:de delete 100%" \
    "dialogsSpeakTheLanguage:de insert 100%" \
    "dialogsSpeakTheLanguage:de reverse 100%" \
    "dialogsSpeakTheLanguage:de blank pages 100%" \
    "windowAndMergePanelSpeakTheLanguage:de merge panel 100%"
ls "$out"/dialog-de-*.png
