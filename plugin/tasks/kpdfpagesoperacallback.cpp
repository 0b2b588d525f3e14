// SPDX-License-Identifier: MIT
#include "kpdfpagesoperacallback.h"

void KPdfPagesOperaCallBack::onProgress(int, int) {}

bool KPdfPagesOperaCallBack::isCanceled()
{
    return m_cancelled.load();
}

void KPdfPagesOperaCallBack::waitIfPaused()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_wakeUp.wait(lock, [this] { return !m_paused; });
}

// The mark is set before the pause is lifted, so a worker woken from waitIfPaused() already
// sees it.
void KPdfPagesOperaCallBack::cancel()
{
    m_cancelled.store(true);
    setPaused(false);
}

void KPdfPagesOperaCallBack::setPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_paused = paused;
    if (!paused)
        m_wakeUp.notify_all();
}

void KPdfPagesOperaCallBack::reset()
{
    setPaused(false);
    m_cancelled.store(false);
}

bool KPdfPagesOperaCallBack::isPaused()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_paused;
}

KPdfPagesOperaCallBack::~KPdfPagesOperaCallBack()
{
    m_cancelled.store(true);
    setPaused(false);
}
