#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# tools/spdx-headers.sh [--check]: give every source file its licence's SPDX line (first line,
# or the second after a #! line); with --check, list the files whose line is missing or wrong,
# and the MIT files that include a header of the AGPL part, and fail when there are any.
# The module, the contract and the libraries the module links are MIT; the rest is AGPL.
set -eu
cd "$(dirname "$0")/.."
check=false
[ "${1:-}" = --check ] && check=true

licence_of() {
    case "$1" in
    plugin/* | sdk/* | host/runtime/* | host/shell/* | host/automation/* | host/diagnostics/*)
        echo MIT ;;
    *) echo AGPL-3.0-or-later ;;
    esac
}

files() {
    find . \( -name '.git' -o -name 'build*' -o -path ./tests/data -o -name LICENSES \) -prune -o \
        -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.sh' -o -name '*.cmake' \
        -o -name CMakeLists.txt -o -name Makefile -o -path ./.ci/run \) -print | sed 's|^\./||' | sort
}

bad=0
for f in $(files); do
    lic=$(licence_of "$f")
    case "$f" in
    *.cpp | *.h | *.c) line="// SPDX-License-Identifier: $lic" ;;
    *) line="# SPDX-License-Identifier: $lic" ;;
    esac
    if head -1 "$f" | grep -q '^#!'; then n=2; else n=1; fi
    current=$(sed -n "${n}p" "$f")
    [ "$current" = "$line" ] && continue
    if $check; then
        echo "$f: want \"$line\" on line $n"
        bad=1
    elif echo "$current" | grep -q 'SPDX-License-Identifier'; then
        sed -i "${n}s|.*|$line|" "$f"
    elif [ $n = 2 ]; then
        sed -i "1a $line" "$f"
    else
        sed -i "1i $line" "$f"
    fi
done

# The MIT part stays free of the AGPL part: no include of a header that only it has.
agpl_headers=$(files | while read -r f; do
    case "$f" in *.h) [ "$(licence_of "$f")" = MIT ] || basename "$f" ;; esac
done | sort -u)
mit_headers=$(files | while read -r f; do
    case "$f" in *.h) [ "$(licence_of "$f")" = MIT ] && basename "$f" ;; esac
done | sort -u)
only_agpl=$(printf '%s\n' "$agpl_headers" | grep -vxF "$mit_headers" || true)
for f in $(files); do
    [ "$(licence_of "$f")" = MIT ] || continue
    case "$f" in *.cpp | *.h | *.c) ;; *) continue ;; esac
    for h in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f"); do
        if printf '%s\n' "$only_agpl" | grep -qxF "$(basename "$h")"; then
            echo "$f includes $h, which is AGPL-only"
            bad=1
        fi
    done
done
exit $bad
