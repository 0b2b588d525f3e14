// SPDX-License-Identifier: MIT
#include "kinfocollectencoding.h"

#include <array>

// Converts bytes to text and back through a small bit buffer filled from the low end: encode()
// adds eight bits and takes six, decode() adds six and takes eight. decode() accepts only what
// encode() can produce, so no two texts give the same bytes.
static_assert(sizeof(KInfoCollectEncoding::kAlphabet) == 65, "the alphabet has 64 characters");

namespace {

// Group value of each character, -1 for characters outside the alphabet.
std::array<int, 256> reverseAlphabet()
{
    std::array<int, 256> table;
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(KInfoCollectEncoding::kAlphabet[i])] = i;
    return table;
}

} // namespace

QByteArray KInfoCollectEncoding::encode(const QByteArray& bytes)
{
    QByteArray text;
    text.reserve((bytes.size() * 8 + 5) / 6);
    quint32 bits = 0; // pending bits, the oldest in the lowest position
    int count = 0;
    for (const char c : bytes) {
        // At most 5 bits are pending here, so the buffer never holds more than 13.
        bits |= quint32(static_cast<unsigned char>(c)) << count;
        count += 8;
        while (count >= 6) {
            text.append(kAlphabet[bits & 0x3f]);
            bits >>= 6;
            count -= 6;
        }
    }
    if (count > 0)
        text.append(kAlphabet[bits & 0x3f]);
    return text;
}

std::optional<QByteArray> KInfoCollectEncoding::decode(const QByteArray& text)
{
    static const std::array<int, 256> values = reverseAlphabet();

    const int byteCount = int((qint64(text.size()) * 6) / 8);
    // Five characters would give 3 bytes, but 3 bytes encode to 4 characters, so that length is
    // refused.
    if ((byteCount * 8 + 5) / 6 != text.size())
        return std::nullopt;

    QByteArray bytes;
    bytes.reserve(byteCount);
    quint32 bits = 0;
    int count = 0;
    for (const char c : text) {
        const int value = values[static_cast<unsigned char>(c)];
        if (value < 0)
            return std::nullopt;
        bits |= quint32(value) << count;
        count += 6;
        if (count >= 8) {
            bytes.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    }
    // Two characters leave 4 fill bits; a second character of value 4 or more sets one of them.
    if (bits != 0)
        return std::nullopt;
    return bytes;
}
