// SPDX-License-Identifier: MIT
#include "kpdfpageoperataskbase.h"

#include "ctq_threadpool_p.h"
#include "ikapplication.h"
#include "kcomptr.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

KPdfPageOperaTaskBase::KPdfPageOperaTaskBase(QObject* parent)
    : QObject(parent), m_taskLock(new std::mutex)
{
}

KPdfPageOperaTaskBase::~KPdfPageOperaTaskBase()
{
    cancelAndWait();
    delete m_taskLock;
}

bool KPdfPageOperaTaskBase::isRunning() const
{
    return m_running.load() || m_queued.load();
}

void KPdfPageOperaTaskBase::cancelTask()
{
    m_cancelRequested.store(true);
    cancel();
}

bool KPdfPageOperaTaskBase::cancelAndWait(int timeoutMs)
{
    if (isRunning())
        cancelTask();

    // An idle task has nothing to do with its pool, which may be gone by now (a manager
    // deleted after the host application it posted to).
    CTQ_ThreadPoolData* pool = m_pool && isRunning() ? m_pool->data() : nullptr;
    if (pool && m_queued.load()) {
        bool removed = false;
        {
            std::lock_guard<std::mutex> queueLock(pool->queueLock);
            removed = ktqRemoveQueued(pool, this);
        }
        if (removed) {
            std::lock_guard<std::mutex> lock(*m_taskLock);
            m_queued.store(false);
            m_done.notify_all();
        }
    }

    // A task the manager has just handed out reaches Prepare at once, unless the host is
    // stopping the pool; then it never will.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    // Taken even when nothing runs: a Finish that just cleared the flag may still hold it.
    std::unique_lock<std::mutex> lock(*m_taskLock);
    while (m_running.load() || m_queued.load()) {
        if (!m_running.load() && pool && pool->stopRequested.load())
            return false;
        if (timeoutMs >= 0 && Clock::now() >= deadline)
            return false;
        // Short slices: the stop of the pool is not signalled here.
        m_done.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

void KPdfPageOperaTaskBase::releaseHost()
{
    KHostAccess dropped;
    {
        std::lock_guard<std::mutex> lock(*m_taskLock);
        if (isRunning())
            return;
        std::swap(dropped, m_host);
    }
}

bool KPdfPageOperaTaskBase::post(const KHostAccess& host, const std::function<void()>& arm)
{
    if (!QCoreApplication::instance() || isRunning())
        return false;
    // The host access it replaces goes outside the lock: it may hold a document's last reference.
    KHostAccess previous = host;
    {
        std::lock_guard<std::mutex> lock(*m_taskLock);
        if (isRunning())
            return false;
        std::swap(previous, m_host);
        if (arm)
            arm();
    }

    if (!m_host.application())
        return false;
    KComPtr<IKPdfApplication> pdfApp = m_host.pdfApplication();
    if (!pdfApp)
        return false;
    CTQ_ThreadPool* pool = pdfApp->GetThreadPool();
    if (!pool)
        return false;
    if (pdfApp->IsThreadPoolRunning() == 0)
        pdfApp->StartThreadPool();

    m_pool = pool;
    m_cancelRequested.store(false);
    // Marked before AddTask: a worker may reach Prepare before AddTask returns.
    m_queued.store(true);
    if (pool->AddTask(this) != 0) {
        std::lock_guard<std::mutex> lock(*m_taskLock);
        m_queued.store(false);
        m_done.notify_all();
        return false;
    }
    return true;
}

std::int32_t KPdfPageOperaTaskBase::Prepare()
{
    std::lock_guard<std::mutex> lock(*m_taskLock);
    m_running.store(true);
    m_queued.store(false);
    return 0;
}

void KPdfPageOperaTaskBase::Finish()
{
    std::lock_guard<std::mutex> lock(*m_taskLock);
    m_running.store(false);
    m_done.notify_all();
}

KPdfPageOperaTaskBase::Outcome
KPdfPageOperaTaskBase::runHostCall(const std::function<HRESULT()>& call)
{
    HRESULT status;
    {
        std::lock_guard<std::mutex> lock(*m_taskLock);
        status = call ? call() : E_FAIL;
    }
    if (kSucceeded(status))
        return Outcome::Succeeded;
    return m_cancelRequested.load() ? Outcome::Cancelled : Outcome::Failed;
}

bool KPdfPageOperaTaskBase::risePercent(int current, int total, int* percent)
{
    if (total == 0)
        return false;
    // 32-bit arithmetic as the host counts; the multiplication wraps instead of overflowing.
    const auto scaled = std::int32_t(std::uint32_t(current) * 100u);
    const std::int32_t value = scaled / total;
    int last = m_lastPercent.load();
    do {
        if (value <= last)
            return false;
    } while (!m_lastPercent.compare_exchange_weak(last, value));
    if (percent)
        *percent = value;
    return true;
}

void KPdfPageOperaTaskBase::onProgress(int current, int total)
{
    int percent = 0;
    if (risePercent(current, total, &percent))
        progressPercent(percent);
}

void KPdfPageOperaTaskBase::progressPercent(int) {}
