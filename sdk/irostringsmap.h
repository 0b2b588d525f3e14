// SPDX-License-Identifier: MIT
#pragma once

// The ordered parameter map handed to every shell dialog.

#include "kbstr.h"
#include "kcom.h"

KCOM_DECLARE_IID(IROStringsMap, "{CFFAB09E-5D17-4ECE-B041-F82FC526B4D9}");

constexpr HRESULT KROSTRINGSMAP_E_INDEX = static_cast<HRESULT>(0xFFF10001u);

class IROStringsMap : public IUnknown
{
public:
    virtual HRESULT getCount(std::uint32_t* count) = 0;
    virtual HRESULT reserved1() = 0;          // not implemented: E_NOTIMPL
    virtual std::uint32_t reserved2() = 0;    // constant 0xFFFFFFFF
    // Every pair as key "=" value CR LF, in order.
    virtual HRESULT toString(BSTR* text) = 0;
    virtual HRESULT keyAt(std::uint32_t index, BSTR* key) = 0;
    virtual HRESULT valueAt(std::uint32_t index, BSTR* value) = 0;
    // The value of the first pair whose key equals `key` exactly; E_FAIL when there is none.
    virtual HRESULT value(LPCWSTR key, BSTR* value) = 0;
    // Index of the first pair with that key, or -1.
    virtual std::int32_t indexOf(LPCWSTR key) = 0;

protected:
    ~IROStringsMap() = default;
};
