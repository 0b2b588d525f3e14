// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The classes of bytes in PDF syntax, by table, and the scans both raw readers make with
// them: they look at every byte of every object a command reads or copies.

#include <cstddef>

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

// The position after the white space and comments that start at `pos` (at most `size`).
inline std::size_t skipWhiteAndComments(const unsigned char* data, std::size_t size,
                                        std::size_t pos)
{
    while (pos < size) {
        if (isWhite(data[pos])) {
            ++pos;
        } else if (data[pos] == '%') {
            while (pos < size && data[pos] != '\n' && data[pos] != '\r')
                ++pos;
        } else {
            break;
        }
    }
    return pos;
}

// The position after the regular bytes that start at `pos`.
inline std::size_t skipRegular(const unsigned char* data, std::size_t size, std::size_t pos)
{
    while (pos < size && isRegular(data[pos]))
        ++pos;
    return pos;
}

// Moves `*pos` from the '(' of a literal string to just after its closing ')'; false (and
// `*pos` at `size` or beyond) when the data ends first.
inline bool skipLiteralString(const unsigned char* data, std::size_t size, std::size_t* pos)
{
    int depth = 0;
    for (std::size_t p = *pos; p < size; ++p) {
        const unsigned char c = data[p];
        if (c == '\\') {
            ++p;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            *pos = p + 1;
            return true;
        }
        *pos = p + 1;
    }
    return false;
}

} // namespace kfzsyntax
