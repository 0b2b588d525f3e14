// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Helpers for the parts of a host object (the document's selection provider, the view's panes):
// COM objects of their own interface whose life is their owner's. Each part forwards AddRef and
// Release to its owner, so a part handed out keeps the whole owner alive.

#include "kcom.h"

template <class Interface> HRESULT kQueryPart(Interface* part, const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == kiidOf<IUnknown>() || iid == kiidOf<Interface>()) {
        *object = part;
        part->AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Hands out `part` with a new reference.
template <class Interface> HRESULT kHandOutPart(Interface* part, Interface** out)
{
    if (!out)
        return E_POINTER;
    part->AddRef();
    *out = part;
    return S_OK;
}

// The IUnknown of a part whose owner is the member `m_owner`.
#define KCOM_PART_IUNKNOWN(Interface)                                                              \
    HRESULT QueryInterface(const KIID& iid, void** object) override                                \
    {                                                                                              \
        return kQueryPart<Interface>(this, iid, object);                                           \
    }                                                                                              \
    ULONG AddRef() override                                                                        \
    {                                                                                              \
        return m_owner->AddRef();                                                                  \
    }                                                                                              \
    ULONG Release() override                                                                       \
    {                                                                                              \
        return m_owner->Release();                                                                 \
    }
