// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The classes of bytes in PDF syntax, by table: the raw readers look at every byte of every
// object a command reads or copies.

namespace kfzsyntax {

struct ByteClasses
{
    unsigned char of[256] = {};
    constexpr ByteClasses()
    {
        for (unsigned char c : {0, 9, 10, 12, 13, 32})
            of[c] = 1;
        for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
            of[c] = 2;
    }
};

inline constexpr ByteClasses kByteClasses;

// NUL, tab, line feed, form feed, carriage return, space.
inline bool isWhite(unsigned char c)
{
    return kByteClasses.of[c] == 1;
}

inline bool isDelimiter(unsigned char c)
{
    return kByteClasses.of[c] == 2;
}

// Neither: part of a number, a keyword or a name.
inline bool isRegular(unsigned char c)
{
    return kByteClasses.of[c] == 0;
}

} // namespace kfzsyntax
