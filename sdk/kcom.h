// SPDX-License-Identifier: MIT
#pragma once

// The component-object base shared by the host and the module: interface identifiers, status
// codes and IUnknown. Every host interface derives from IUnknown; status results are negative
// on failure.

#include <cstdint>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

constexpr bool kSucceeded(HRESULT hr) { return hr >= 0; }
constexpr bool kFailed(HRESULT hr) { return hr < 0; }

// 128-bit interface identifier, written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct KIID
{
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};

    friend constexpr bool operator==(const KIID& a, const KIID& b)
    {
        if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.data4[i] != b.data4[i])
                return false;
        return true;
    }
    friend constexpr bool operator!=(const KIID& a, const KIID& b) { return !(a == b); }
};

namespace kcom_detail {
constexpr std::uint32_t hexDigit(char c)
{
    return (c >= '0' && c <= '9')   ? std::uint32_t(c - '0')
           : (c >= 'a' && c <= 'f') ? std::uint32_t(c - 'a' + 10)
           : (c >= 'A' && c <= 'F') ? std::uint32_t(c - 'A' + 10)
                                    : throw "bad hex digit in interface identifier";
}
constexpr std::uint32_t hexValue(const char* s, int first, int count)
{
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 4) | hexDigit(s[first + i]);
    return v;
}
} // namespace kcom_detail

// Parses "{D83F1E78-D767-41E0-AD5D-4F60500F8671}" at compile time.
constexpr KIID kiidFromString(const char (&s)[39])
{
    using kcom_detail::hexValue;
    KIID id;
    id.data1 = hexValue(s, 1, 8);
    id.data2 = static_cast<std::uint16_t>(hexValue(s, 10, 4));
    id.data3 = static_cast<std::uint16_t>(hexValue(s, 15, 4));
    id.data4[0] = static_cast<std::uint8_t>(hexValue(s, 20, 2));
    id.data4[1] = static_cast<std::uint8_t>(hexValue(s, 22, 2));
    for (int i = 0; i < 6; ++i)
        id.data4[2 + i] = static_cast<std::uint8_t>(hexValue(s, 25 + 2 * i, 2));
    return id;
}

// Maps an interface type to its identifier: kiidOf<IKPdfDocument>().
template <class T> struct KInterfaceId;
template <class T> constexpr KIID kiidOf() { return KInterfaceId<T>::value; }

#define KCOM_DECLARE_IID(Interface, text)                                                        \
    class Interface;                                                                             \
    template <> struct KInterfaceId<Interface>                                                   \
    {                                                                                            \
        static constexpr KIID value = kiidFromString(text);                                      \
    }

KCOM_DECLARE_IID(IUnknown, "{00000000-0000-0000-C000-000000000046}");

class IUnknown
{
public:
    virtual HRESULT QueryInterface(const KIID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// The IUnknown part of objects that implement a host interface as a member of something else
// (task callbacks, cancel handlers, string maps): their lifetime is their owner's, so they do
// not count references.
#define KCOM_NONCOUNTING_IUNKNOWN                                                                \
    HRESULT QueryInterface(const KIID&, void** object) override                                  \
    {                                                                                            \
        if (object)                                                                              \
            *object = nullptr;                                                                   \
        return E_NOTIMPL;                                                                        \
    }                                                                                            \
    ULONG AddRef() override { return 2; }                                                        \
    ULONG Release() override { return 1; }
