#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# The headless tour of folio's page commands, for machines without a display (make run):
# the merge command toggling its panel, then `folio run reverse` and `folio run merge` on the
# file, their results written to a temporary folder and removed afterwards.
#   tools/tour.sh <path-to-folio> <file.pdf>
set -eu

if [ "$#" -ne 2 ]; then
    echo "usage: $0 <path-to-folio> <file.pdf>" >&2
    exit 2
fi
folio=$1
file=$2
if [ ! -x "$folio" ]; then
    echo "$0: $folio is not an executable; build first (make build)" >&2
    exit 2
fi

QT_QPA_PLATFORM=offscreen
export QT_QPA_PLATFORM
"$folio" --tour "$file"

out=$(mktemp -d "${TMPDIR:-/tmp}/folio-tour.XXXXXX")
trap 'rm -rf "$out"' EXIT
"$folio" run reverse "$file" -o "$out/reversed.pdf"
"$folio" run merge "$file" --add "$file" --at 1 -o "$out/merged.pdf"
if command -v pdftotext >/dev/null 2>&1; then
    printf 'reversed, first page: %s\n' "$(pdftotext -f 1 -l 1 "$out/reversed.pdf" - | head -n 1)"
    printf 'merged, second page: %s\n' "$(pdftotext -f 2 -l 2 "$out/merged.pdf" - | head -n 1)"
fi
