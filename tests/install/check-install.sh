#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# check-install.sh BUILD_DIR SOURCE_DIR: install into a temporary prefix and run the installed
# folio with nothing of the build folder in reach: no LD_LIBRARY_PATH, no module or plug-in
# path from the environment, and no file under BUILD_DIR opened (strace).
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source/tests/install/common.sh"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
prefix="$work/prefix"
folio="$prefix/bin/folio"
libdir=$(dirname "$(find "$prefix/lib" -name libfolioshift.so)")
[ -x "$folio" ] || fail "no bin/folio"
case "$libdir" in "$prefix"/lib/*/folioshift) ;; *) fail "module in $libdir" ;; esac
[ -f "$libdir/plugins/libfolio_diagnostics.so" ] || fail "no diagnostics plug-in"
[ -f "$libdir/mui/folioshift.qm" ] || fail "no translations"
for f in "$folio" "$libdir"/*.so "$libdir"/plugins/*.so; do
    if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
        fail "$f keeps the build folder in its RUNPATH"
    fi
done

unset LD_LIBRARY_PATH FOLIO_MODULE_PATH FOLIO_PLUGIN_DIR
export QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
cp "$source/tests/data/sample.pdf" "$work/in.pdf"
strace -f -qq -e trace=openat,open,execve -o "$work/trace" \
    "$folio" run reverse "$work/in.pdf" -o "$work/out.pdf" || fail "folio run reverse failed"
if grep -v ENOENT "$work/trace" | grep -F "\"$build/"; then
    fail "the installed folio opened files of the build folder"
fi
check_reversed "$work/in.pdf" "$work/out.pdf"

share="$prefix/share"
desktop-file-validate "$share/applications/org.folioshift.folio.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$share/metainfo/org.folioshift.folio.metainfo.xml" ||
    fail "appstreamcli validate"
for size in 16 24 32 48 64 128 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/org.folioshift.folio.png"
    file "$png" | grep -q "$size x $size" || fail "icon $png"
done
[ -f "$share/icons/hicolor/scalable/apps/org.folioshift.folio.svg" ] || fail "no SVG icon"
man=$(MANWIDTH=100 man -l "$share/man/man1/folio.1.gz" 2>"$work/man.err" | col -b) || fail "man -l"
[ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man -l warns"; }
# The page holds both help texts as they are printed.
for text in "folio run ACTION [options] IN.pdf -o OUT.pdf" "--password-file FILE" \
    "Run headless on FILE"; do
    echo "$man" | grep -qF -- "$text" || fail "the manual page lacks: $text"
done
echo "installed folio works from $prefix"
