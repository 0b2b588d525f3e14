// SPDX-License-Identifier: MIT
#pragma once

// The text encoding of usage-collection payloads: a base-64 style code with its own alphabet.
//
// The bytes are read as one little-endian bit stream (bit i is bit i % 8 of byte i / 8, the
// lowest bit first). Group k holds bits 6k..6k+5, bit 6k being the group's lowest bit, and is
// written as kAlphabet[group]. A final partial group is filled with zero bits at the top; there
// are no padding characters, so n bytes give ceil(8n / 6) characters. All characters are
// URL-safe, so the text goes into a query unescaped.
//
// Example: the single byte 0x01 encodes as "k6" (groups 1 and 0).

#include <QByteArray>

#include <optional>

class KInfoCollectEncoding
{
public:
    // The character of each group value 0 .. 63: a permutation of 0-9, a-z, A-Z, '-' and '_'.
    static constexpr char kAlphabet[] =
        "6kUb9ES0FIcN-LfgAhvlQTePXyp2itd3JRsCDwra5Ouoq4B1nKV8mzx7G_jZMHWY";

    static QByteArray encode(const QByteArray& bytes);
    // The bytes behind `text`; nothing when a character is foreign, the length cannot come from
    // encode() or the fill bits are not zero.
    static std::optional<QByteArray> decode(const QByteArray& text);
};
