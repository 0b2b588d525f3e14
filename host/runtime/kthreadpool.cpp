// SPDX-License-Identifier: MIT
#include "kthreadpool.h"

#include <QRunnable>
#include <QThreadPool>

namespace {
// Runs background jobs on a private QThreadPool of at most four threads; start() wraps each
// function in a runnable that the pool deletes after the run.
class JobRunnable final : public QRunnable
{
public:
    explicit JobRunnable(std::function<void()> job) : m_job(std::move(job)) { setAutoDelete(true); }
    void run() override { m_job(); }

private:
    std::function<void()> m_job;
};
} // namespace

KThreadPool::KThreadPool() : m_pool(new QThreadPool) { m_pool->setMaxThreadCount(4); }

KThreadPool* KThreadPool::globalInstance()
{
    static KThreadPool pool;
    return &pool;
}

void KThreadPool::start(std::function<void()> job)
{
    // Counted before queuing, so a job that is already running is included in startedCount().
    m_started.ref();
    m_pool->start(new JobRunnable(std::move(job)));
}

bool KThreadPool::waitForDone(int msecs) { return m_pool->waitForDone(msecs); }

int KThreadPool::startedCount() const { return m_started.loadAcquire(); }
