// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// An application that forwards everything to the reference host's but offers no PDF
// application, so a task finds no pool to post to.

#include "ikapplication.h"
#include "kcomptr.h"

#include <QAtomicInt>

// Wraps another IKApplication and passes the calls for frames, windows, sessions, documents,
// views, dialogs and edit state straight to it, returning its results unchanged. QueryInterface is
// the exception: it is answered here, so a caller that asks for a further interface is turned away
// even when the wrapped object has it. The wrapper has its own reference count, which starts at 1,
// is taken over by create(), and deletes the object on reaching 0.
class NoPoolApplication final : public IKApplication
{
public:
    static KComPtr<NoPoolApplication> create(IKApplication* inner)
    {
        return KComPtr<NoPoolApplication>::adopt(new NoPoolApplication(inner));
    }

    HRESULT QueryInterface(const KIID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // Passing other ids on to m_inner would hand out whatever the host offers, and the caller
        // could reach the PDF application after all.
        if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKApplication>()) {
            *object = static_cast<IKApplication*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(m_refs.fetchAndAddOrdered(1) + 1); }
    ULONG Release() override
    {
        const int left = m_refs.fetchAndAddOrdered(-1) - 1;
        // Only the wrapper is deleted here; its hold on the wrapped application ends with the
        // m_inner member.
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    HRESULT GetActiveFrame(IUnknown** frame) override { return m_inner->GetActiveFrame(frame); }
    HRESULT GetActiveMainWindow(IKMainWindow** window) override
    {
        return m_inner->GetActiveMainWindow(window);
    }
    HRESULT GetEditSession(std::int32_t kind, IUnknown** session) override
    {
        return m_inner->GetEditSession(kind, session);
    }
    HRESULT GetActiveDocument(IKDocument** document) override
    {
        return m_inner->GetActiveDocument(document);
    }
    HRESULT GetView(IUnknown** view) override { return m_inner->GetView(view); }
    HRESULT GetDialogManager(IKDialogManager** manager) override
    {
        return m_inner->GetDialogManager(manager);
    }
    HRESULT GetEditState(IKEditState** state) override { return m_inner->GetEditState(state); }

private:
    explicit NoPoolApplication(IKApplication* inner) : m_inner(inner) {}
    ~NoPoolApplication() = default;

    KComPtr<IKApplication> m_inner;
    QAtomicInt m_refs{1};
};
