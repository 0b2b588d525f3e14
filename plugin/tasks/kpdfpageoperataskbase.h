// SPDX-License-Identifier: MIT
#pragma once

// What the page-operation tasks share: posting to the host's pool, the running and
// cancel-requested flags, the task lock held around the host call, and the percent rule.
// A task adds its start operation (copying its request through post()), its Run (the host call
// through runHostCall()) and its signals.
//
// The task keeps the host access it was posted with (the command's document) until the owner
// releases it after the end signal, or until the next post or its destruction; its worker reaches
// the document only through host().
//
// Threads: post, pause, resume and cancelTask on the GUI thread; Prepare, Run, Finish and the
// callback's progress on a pool worker. Signals are emitted on the worker; receivers on the GUI
// thread get them queued.
//
// The locks are the standard ones rather than Qt's, which ThreadSanitizer cannot see through.

#include "kpdfpagesoperacallback.h"

#include "core/khostaccess.h"

#include "ctq_threadpool.h"
#include "kcom.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class KPdfPageOperaTaskBase : public QObject, public CTQ_ThreadTask, public KPdfPagesOperaCallBack
{
    Q_OBJECT
public:
    explicit KPdfPageOperaTaskBase(QObject* parent = nullptr);
    // Takes a still queued task out of the pool and waits for a running one. A subclass whose
    // Run uses its own members calls cancelAndWait() in its destructor first.
    ~KPdfPageOperaTaskBase() override;

    // From posting until Finish: queued or running on a worker.
    bool isRunning() const;
    void pause() { setPaused(true); }
    void resume() { setPaused(false); }
    // Marks the cancel as the user's, then cancels the callback (which also lifts a pause).
    void cancelTask();
    bool isCancelRequested() const { return m_cancelRequested.load(); }
    int lastPercent() const { return m_lastPercent.load(); }
    IKPagesOperaCallback* callback() { return this; }

    // The host access of the last post. Written only while the task is idle, so the worker may
    // read it between Prepare and Finish.
    const KHostAccess& host() const { return m_host; }
    // Drops the task's references to the host (GUI thread, once the end signal has arrived).
    void releaseHost();

    // Cancels a queued or running task and waits until it is out of the pool's hands: true when
    // it is, false on time-out (negative: no limit). A running host call is always waited for;
    // the time-out bounds the wait for a task the pool has taken but not yet prepared.
    bool cancelAndWait(int timeoutMs = -1);

    // CTQ_ThreadTask
    std::int32_t Prepare() override;
    void Finish() override;

    // The percent rule: current * 100 / total, signalled through progressPercent() only when it
    // rises above the last value (which starts at 0); a total of 0 is ignored.
    void onProgress(int current, int total) override;

protected:
    enum class Outcome { Succeeded, Cancelled, Failed };

    // Posts the task to the pool of `host`'s application, and keeps `host` for the run. Nothing
    // happens without an application object or while the task is queued or running; `arm` runs
    // under the task lock just before posting (the request is copied in there). true when the
    // pool took the task.
    bool post(const KHostAccess& host, const std::function<void()>& arm = {});

    // Runs the host call under the task lock. A non-negative status is success; a failure is a
    // cancel when the user asked for one.
    Outcome runHostCall(const std::function<HRESULT()>& call);

    void resetPercent() { m_lastPercent.store(0); }
    // The new percentage when the report raises it.
    bool risePercent(int current, int total, int* percent);
    // Emits the task's progress signal. Called on the worker.
    virtual void progressPercent(int percent);

    std::mutex& taskLock() const { return *m_taskLock; }

private:
    std::mutex* m_taskLock;             // guards the request and the flags below
    std::atomic<bool> m_running{false}; // Prepare .. Finish; atomic so the GUI can poll it
    std::atomic<bool> m_queued{false};  // posted, not yet prepared
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<int> m_lastPercent{0};
    std::condition_variable m_done;   // with m_taskLock: running or queued cleared
    CTQ_ThreadPool* m_pool = nullptr; // the pool of the last post; borrowed from the host
    KHostAccess m_host;               // of the last post; changed only under m_taskLock, while idle
};
