#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Writes the fuzz target's seeds into OUT: the repository's PDFs, the shared corpus of broken
# files when it is there, and an encrypted copy of a small generated file for every kind of
# security folio reads (RC4 40, RC4 128, AES 128, AES 256) in every layout (plain, object
# streams, linearized), plus one with an open password (the fuzz target tries it).
#
#   tests/fuzz/make-seeds.sh OUT MKPDF
set -euo pipefail

out=$1
mkpdf=$2
root="$(cd "$(dirname "$0")/../.." && pwd)"
corpus="$root/../shared/corpus/broken"

rm -rf "$out"
mkdir -p "$out"
cp "$root"/tests/data/*.pdf "$root"/tests/data/damaged/* "$out"/
if [ -d "$corpus" ]; then
    cp "$corpus"/*.pdf "$out"/
fi

base="$out/base.pdf"
"$mkpdf" --pages 3 "$base"

# name, qpdf's key length, its options before --encrypt and those inside it
kinds=(
    "rc4-40|40|--allow-weak-crypto|"
    "rc4-128|128|--allow-weak-crypto|--use-aes=n"
    "aes-128|128||--use-aes=y"
    "aes-256|256||"
)
layouts=(
    "plain|--object-streams=disable"
    "objstm|--object-streams=generate"
    "linearized|--linearize"
)
for kind in "${kinds[@]}"; do
    IFS='|' read -r name bits global options <<<"$kind"
    for layout in "${layouts[@]}"; do
        IFS='|' read -r lname loptions <<<"$layout"
        # shellcheck disable=SC2086 # the option lists are split on purpose
        qpdf $global $loptions --encrypt "" owner "$bits" $options -- "$base" \
            "$out/enc-$name-$lname.pdf"
    done
done
# The open password the fuzz target tries when a file asks for one.
qpdf --encrypt folio owner 256 -- "$base" "$out/enc-aes-256-open-password.pdf"
qpdf --allow-weak-crypto --encrypt folio owner 128 --use-aes=n -- "$base" \
    "$out/enc-rc4-128-open-password.pdf"

echo "$(ls "$out" | wc -l) seeds in $out"
