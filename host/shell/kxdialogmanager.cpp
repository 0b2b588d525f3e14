// SPDX-License-Identifier: MIT
#include "kxdialogmanager.h"

#include "kxshelldialogfactory.h"

#include "irostringsmap.h"

#include <QApplication>

// Hands out shell dialogs by number and keeps itself alive by an atomic reference count that
// deletes it at zero. A creation request picks a parent, asks the factory for the dialog, passes
// in the parameters, initializes it, lets the observer see it and then returns it. The parent and
// the observer are shared state, so they affect just the dialogs created after they are set.
KxDialogManager* KxDialogManager::create() { return new KxDialogManager; }

HRESULT KxDialogManager::QueryInterface(const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKDialogManager>()) {
        *object = static_cast<IKDialogManager*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG KxDialogManager::AddRef() { return ULONG(m_refs.ref() ? m_refs.loadAcquire() : 0); }

ULONG KxDialogManager::Release()
{
    if (!m_refs.deref()) {
        delete this;
        return 0;
    }
    return ULONG(m_refs.loadAcquire());
}

void KxDialogManager::setCreationObserver(std::function<void(std::int32_t, IShellDialog*)> observer)
{
    m_observer = std::move(observer);
}

HRESULT KxDialogManager::CreateShellDialog(std::int32_t id, IROStringsMap* params, std::int32_t,
                                           std::int32_t, IKPdfCancelExec* cancelHandler,
                                           IShellDialog** dialog)
{
    if (!dialog)
        return E_POINTER;
    *dialog = nullptr;
    // The guarded pointer turns null once the parent widget is destroyed, so the active window
    // takes over instead of a dangling parent.
    QWidget* parent = m_parent ? m_parent.data() : QApplication::activeWindow();
    IShellDialogInit* created = KxShellDialogFactory::createDialog(id, parent, params, cancelHandler);
    if (!created)
        return E_FAIL;
    // The parameters must be in place before initialize(), because the host dialogs read their map
    // there and nowhere later.
    if (params)
        created->Set_ObjParam(params);
    created->initialize();
    if (m_observer)
        m_observer(id, created);
    *dialog = created;
    return S_OK;
}
