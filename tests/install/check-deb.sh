#!/bin/sh
# SPDX-License-Identifier: AGPL-3.0-or-later
# check-deb.sh BUILD_DIR SOURCE_DIR: build the Debian package from the build, check it with
# lintian, unpack it into an empty root and run the folio inside, with nothing of the build
# folder in reach.
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source/tests/install/common.sh"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log") ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/folioshift_*.deb)
dpkg-deb --field "$deb" Depends | grep -q libqt5widgets5 || fail "Depends lacks Qt: $(dpkg-deb --field "$deb" Depends)"
# The window's icons are SVGs drawn by Qt's SVG module.
dpkg-deb --field "$deb" Depends | grep -q libqt5svg5 || fail "Depends lacks Qt's SVG module: $(dpkg-deb --field "$deb" Depends)"
dpkg-deb --field "$deb" Depends | grep -q libcurl4 || fail "Depends lacks libcurl, which the module loads to send usage records: $(dpkg-deb --field "$deb" Depends)"
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

root="$work/root"
dpkg-deb -x "$deb" "$root"
unset LD_LIBRARY_PATH FOLIO_MODULE_PATH FOLIO_PLUGIN_DIR
export QT_QPA_PLATFORM=offscreen HOME="$work/home"
mkdir -p "$HOME"
cp "$source/tests/data/sample.pdf" "$work/in.pdf"
strace -f -qq -e trace=openat,open,execve -o "$work/trace" \
    "$root/usr/bin/folio" run reverse "$work/in.pdf" -o "$work/out.pdf" ||
    fail "the packaged folio run reverse failed"
if grep -v ENOENT "$work/trace" | grep -F "\"$build/"; then
    fail "the packaged folio opened files of the build folder"
fi
check_reversed "$work/in.pdf" "$work/out.pdf"
echo "$(basename "$deb") installs and runs"
