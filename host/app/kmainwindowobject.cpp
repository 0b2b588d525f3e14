// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kmainwindowobject.h"

// A COM-style object that owns itself through an atomic count. It is born with a count of 1, which
// create() hands to the returned pointer; QueryInterface() adds one for each interface it gives
// out, and the Release() that reaches zero deletes it.
KComPtr<KMainWindowObject> KMainWindowObject::create(QWidget* window)
{
    return KComPtr<KMainWindowObject>::adopt(new KMainWindowObject(window));
}

HRESULT KMainWindowObject::QueryInterface(const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKMainWindow>()) {
        *object = static_cast<IKMainWindow*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG KMainWindowObject::AddRef()
{
    return ULONG(m_refs.fetchAndAddOrdered(1) + 1);
}

ULONG KMainWindowObject::Release()
{
    // Kept in a local because the member is gone once the object deletes itself.
    const int left = m_refs.fetchAndSubOrdered(1) - 1;
    if (left == 0)
        delete this;
    return ULONG(left);
}

HRESULT KMainWindowObject::PostNotify(const tqoPdfMainWindowNotify& notify)
{
    m_notifications << notify.code;
    return S_OK;
}
