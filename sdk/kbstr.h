// SPDX-License-Identifier: MIT
#pragma once

// The host string: UTF-16, zero-terminated, with its length in bytes stored in the four bytes
// in front of the first character. A null BSTR is an empty string.

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using BSTR = char16_t*;
using LPCWSTR = const char16_t*;

inline BSTR kSysAllocStringLen(const char16_t* text, std::uint32_t length)
{
    auto* block = static_cast<char*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(char16_t)));
    if (!block)
        return nullptr;
    const std::uint32_t bytes = length * sizeof(char16_t);
    std::memcpy(block, &bytes, sizeof bytes);
    auto* chars = reinterpret_cast<char16_t*>(block + sizeof(std::uint32_t));
    if (text && length)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    return chars;
}

inline std::uint32_t kWcsLen(const char16_t* text)
{
    std::uint32_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

inline BSTR kSysAllocString(const char16_t* text) { return kSysAllocStringLen(text, kWcsLen(text)); }

inline void kSysFreeString(BSTR s)
{
    if (s)
        std::free(reinterpret_cast<char*>(s) - sizeof(std::uint32_t));
}

inline std::uint32_t kSysStringLen(const char16_t* s)
{
    if (!s)
        return 0;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(s) - sizeof(std::uint32_t), sizeof bytes);
    return bytes / sizeof(char16_t);
}

inline BSTR kBstrFromQString(const QString& s)
{
    return kSysAllocStringLen(reinterpret_cast<const char16_t*>(s.utf16()), std::uint32_t(s.size()));
}

// Reads a BSTR (its stored length) as a QString.
inline QString kQStringFromBstr(const char16_t* s)
{
    return s ? QString::fromUtf16(s, int(kSysStringLen(s))) : QString();
}

// Reads a plain zero-terminated wide string.
inline QString kQStringFromWide(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// Owns one BSTR and frees it on every path.
class KBstr
{
public:
    KBstr() = default;
    explicit KBstr(const QString& s) : m_s(kBstrFromQString(s)) {}
    ~KBstr() { kSysFreeString(m_s); }
    KBstr(const KBstr&) = delete;
    KBstr& operator=(const KBstr&) = delete;

    BSTR get() const { return m_s; }
    BSTR* put()
    {
        kSysFreeString(m_s);
        m_s = nullptr;
        return &m_s;
    }
    QString toQString() const { return kQStringFromBstr(m_s); }

private:
    BSTR m_s = nullptr;
};
