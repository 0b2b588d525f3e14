# SPDX-License-Identifier: AGPL-3.0-or-later
# Sourced by the checks: fail, and the check that OUT holds IN's pages in reverse order.
fail() { echo "FAIL: $*" >&2; exit 1; }

check_reversed() { # IN OUT
    qpdf --check "$2" >/dev/null || fail "qpdf --check on $2"
    n=$(qpdf --show-npages "$1")
    [ "$(qpdf --show-npages "$2")" = "$n" ] || fail "$2 has not $n pages"
    i=1
    while [ "$i" -le "$n" ]; do
        j=$((n - i + 1))
        [ "$(pdftotext -f "$i" -l "$i" "$2" -)" = "$(pdftotext -f "$j" -l "$j" "$1" -)" ] ||
            fail "page $i of $2 is not page $j of $1"
        i=$((i + 1))
    done
}
