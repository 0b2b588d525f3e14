#!/bin/sh
# The headless tour of folio's page commands, for machines without a display (make run).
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
exec "$folio" --tour "$file"
