// SPDX-License-Identifier: MIT
#pragma once

// The callback a page-operation task hands to the host's document: cancel state and pause. The
// host calls it on the pool worker; pause, resume and cancel come from the GUI thread. It lives
// exactly as long as the task that contains it, so its IUnknown does not count references.
// The pause uses the standard mutex and condition: Qt 5's are invisible to ThreadSanitizer.

#include "ikpagesoperacallback.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class KPdfPagesOperaCallBack : public IKPagesOperaCallback
{
public:
    KPdfPagesOperaCallBack() = default;
    KPdfPagesOperaCallBack(const KPdfPagesOperaCallBack&) = delete;
    KPdfPagesOperaCallBack& operator=(const KPdfPagesOperaCallBack&) = delete;

    KCOM_NONCOUNTING_IUNKNOWN

    // Nothing here; each task reports progress its own way.
    void onProgress(int current, int total) override;
    bool isCanceled() override;
    void waitIfPaused() override;
    // Lifts any pause, then marks the operation cancelled.
    void cancel() override;
    void setPaused(bool paused) override;
    // Lifts any pause and clears the cancelled mark, before a new run.
    virtual void reset();

    bool isPaused();

    // Declared after reset() so the interface's slots stay in place. Releases a waiting worker
    // and leaves the callback cancelled.
    virtual ~KPdfPagesOperaCallBack();

private:
    std::atomic<bool> m_cancelled{false};
    bool m_paused = false; // guarded by m_lock, together with m_wakeUp
    std::condition_variable m_wakeUp;
    std::mutex m_lock;
};
