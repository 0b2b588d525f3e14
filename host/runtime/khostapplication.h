// SPDX-License-Identifier: MIT
#pragma once

// The reference host's application interfaces. The app (or a test) fills in what is open: the
// document, its view, the main window and the dialog manager; the module reaches them through
// KxApplication::coreApplication(). Also owns the one page-operation thread pool.

#include "runtime_global.h"

#include "ctq_threadpool.h"
#include "ikapplication.h"
#include "kcomptr.h"

#include <QAtomicInt>

#include <functional>

class IKDocument;
class IKDialogManager;

class HOST_RUNTIME_EXPORT KHostApplication final : public IKApplication, public IKPdfApplication
{
public:
    // Created with one reference, held by the returned pointer.
    static KComPtr<KHostApplication> create();

    // IUnknown
    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IKApplication
    HRESULT GetActiveFrame(IUnknown** frame) override;
    HRESULT GetActiveMainWindow(IKMainWindow** window) override;
    HRESULT GetEditSession(std::int32_t kind, IUnknown** session) override;
    HRESULT GetActiveDocument(IKDocument** document) override;
    HRESULT GetView(IUnknown** view) override;
    HRESULT GetDialogManager(IKDialogManager** manager) override;
    HRESULT GetEditState(IKEditState** state) override;

    // IKPdfApplication
    HRESULT QueryService(const KIID& service, void** object) override;
    CTQ_ThreadPool* GetThreadPool() override;
    std::int32_t IsThreadPoolRunning() override;
    HRESULT StartThreadPool() override;

    // What the host has open. The frame is the document window; with no document, no frame.
    void setDocument(IKDocument* document, IUnknown* view, IUnknown* frame);
    void setMainWindow(IKMainWindow* window);
    void setDialogManager(IKDialogManager* manager);
    void setEditState(IKEditState* state);
    void setEditSession(IUnknown* session);

    // The pool's worker limit, from the settings key "ThreadPool/maxWorkers" (0 = processors).
    CTQ_ThreadPoolData* threadPoolData() { return &m_poolData; }
    // Called by StartThreadPool; lets the task engine's owner hook the start.
    void setThreadPoolStarter(std::function<void()> starter);
    // Replaces the system's processor count for a worker limit of 0 (tests); 0 restores it.
    void setThreadPoolProcessorCount(std::int32_t count);
    // Stops and joins the pool's threads (the module never does). Tasks still queued are dropped,
    // not deleted; a task still running past the time-out keeps its thread, and the result is
    // false. Posting again restarts the pool. Called by the destructor; the module must still be
    // loaded, since the threads run its code.
    bool shutdownThreadPool(std::int32_t timeoutMs = 10000);

private:
    KHostApplication();
    ~KHostApplication();

    class CommandHost;

    QAtomicInt m_refs{1};
    KComPtr<IUnknown> m_frame;
    KComPtr<IKMainWindow> m_mainWindow;
    KComPtr<IKDocument> m_document;
    KComPtr<IUnknown> m_view;
    KComPtr<IKDialogManager> m_dialogManager;
    KComPtr<IKEditState> m_editState;
    KComPtr<IUnknown> m_editSession;
    CTQ_ThreadPoolData m_poolData;
    CTQ_ThreadPool m_pool;
    QAtomicInt m_poolRunning{0};
    std::function<void()> m_poolStarter;
    CommandHost* m_commandHost;
};
