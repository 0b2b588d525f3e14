// SPDX-License-Identifier: MIT
#include "ctq_threadpool.h"

#include "ctq_taskthreaddata.h"
#include "ctq_threadpool_p.h"
#include "ctq_threadpoolthread.h"
#include "ctq_threadpooltheaddata.h"
#include "ctq_workthread.h"
#include "ktqsync.h"

#include <algorithm>
#include <chrono>
#include <vector>

// Lock order: the worker lock before the queue lock. The worker lists and the manager fields
// change only under both, so either lock alone reads them whole; the queue changes under the
// queue lock.

namespace {

// Pools whose threads run this module's code. Their threads must end before the code goes away,
// so unloading the module stops them (the host normally has done so already).
class KTQPoolRegistry
{
public:
    ~KTQPoolRegistry()
    {
        std::vector<CTQ_ThreadPoolData*> pools;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pools = m_pools;
        }
        for (CTQ_ThreadPoolData* pool : pools)
            ktqStopPoolThreads(pool, 5000);
    }
    void add(CTQ_ThreadPoolData* pool)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_pools.begin(), m_pools.end(), pool) == m_pools.end())
            m_pools.push_back(pool);
    }
    void remove(CTQ_ThreadPoolData* pool)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pools.erase(std::remove(m_pools.begin(), m_pools.end(), pool), m_pools.end());
    }

private:
    std::mutex m_mutex;
    std::vector<CTQ_ThreadPoolData*> m_pools;
};

KTQPoolRegistry& registry()
{
    static KTQPoolRegistry r;
    return r;
}

// Creates the manager (suspended) if needed and resumes it. Worker lock held.
bool startManager(CTQ_ThreadPoolData* pool)
{
    if (!pool->manager) {
        auto* manager = new CTQ_ThreadPoolThread(pool);
        manager->CreateThreadData();
        ITQ_ThreadData* data = manager->threadData();
        if (!data || !data->Start()) {
            delete manager;
            return false;
        }
        {
            std::lock_guard<std::mutex> queueLock(pool->queueLock);
            pool->manager = manager;
            // Normally empty: a stop that timed out keeps its queue.
            for (CTQ_ThreadTask* task : pool->taskQueue)
                manager->queueIndex().added(task);
        }
        pool->stopThreads = &ktqStopPoolThreads;
        registry().add(pool);
    }
    if (!pool->managerStarted && pool->manager->threadData()->Resume() != 0) {
        std::lock_guard<std::mutex> queueLock(pool->queueLock);
        pool->managerStarted = 1;
    }
    return true;
}

std::int32_t workerLimit(const CTQ_ThreadPoolData* pool)
{
    return pool->maxWorkers != 0 ? pool->maxWorkers : ktqProcessorCount(pool);
}

} // namespace

bool ktqStopping(const CTQ_ThreadPoolData* pool)
{
    return pool->stopRequested.load() != 0;
}

namespace {

KTQQueueIndex* queueIndex(const CTQ_ThreadPoolData* pool)
{
    return pool->manager ? &pool->manager->queueIndex() : nullptr;
}

} // namespace

// A burst queues thousands of tasks, each taken while posts wait for the queue lock: the next
// task is found without reading every queued task's priority (almost always the first one), and
// removing it moves the array's pointers once.
CTQ_ThreadTask* ktqTakeNextTask(CTQ_ThreadPoolData* pool)
{
    auto& queue = pool->taskQueue;
    if (queue.empty())
        return nullptr;
    KTQQueueIndex* index = queueIndex(pool);
    auto next = queue.begin();
    if (!index) {
        for (auto it = queue.begin() + 1; it != queue.end(); ++it) {
            if ((*it)->priority() > (*next)->priority())
                next = it;
        }
    } else if (!index->uniform()) {
        const std::int32_t highest = index->highest();
        next = std::find_if(queue.begin(), queue.end(), [index, highest](CTQ_ThreadTask* task) {
            return index->priorityOf(task) == highest;
        });
        if (next == queue.end())
            next = queue.begin();
    }
    CTQ_ThreadTask* task = *next;
    queue.erase(next);
    if (index)
        index->removed(task);
    return task;
}

void ktqEnqueue(CTQ_ThreadPoolData* pool, CTQ_ThreadTask* task)
{
    pool->taskQueue.push_back(task);
    if (KTQQueueIndex* index = queueIndex(pool))
        index->added(task);
}

bool ktqRemoveQueued(CTQ_ThreadPoolData* pool, CTQ_ThreadTask* task)
{
    KTQQueueIndex* index = queueIndex(pool);
    if (index && index->copies(task) == 0)
        return false;
    auto& queue = pool->taskQueue;
    const auto it = std::find(queue.begin(), queue.end(), task);
    if (it == queue.end())
        return false;
    queue.erase(it);
    if (index)
        index->removed(task);
    return true;
}

int ktqQueuedCopies(const CTQ_ThreadPoolData* pool, const CTQ_ThreadTask* task)
{
    if (const KTQQueueIndex* index = queueIndex(pool))
        return index->copies(task);
    const auto& queue = pool->taskQueue;
    return int(std::count(queue.begin(), queue.end(), task));
}

namespace {

// The next task to the most recently idled worker. Both locks held, an idle worker present.
std::int32_t dispatchLocked(CTQ_ThreadPoolData* pool)
{
    CTQ_ThreadTask* task = ktqTakeNextTask(pool);
    if (!task)
        return -1;
    CTQ_WorkThread* worker = pool->idleWorkers.back();
    pool->idleWorkers.pop_back();
    pool->busyWorkers.push_back(worker);
    worker->startTask(task);
    if (pool->manager)
        pool->manager->countDispatch();
    return 0;
}

} // namespace

std::int32_t ktqDispatch(CTQ_ThreadPoolData* pool)
{
    std::lock_guard<std::recursive_mutex> workerLock(pool->workerLock);
    if (pool->idleWorkers.empty() || ktqStopping(pool))
        return 0;
    std::lock_guard<std::mutex> queueLock(pool->queueLock);
    return dispatchLocked(pool);
}

// The posting thread hands the task out itself when a worker is idle: through the manager, a
// hand-off woke two threads one after the other (the manager, then the worker), and on a busy
// machine each wake-up waits for a processor. Queue and idle list change together under both
// locks, here and where a worker goes idle, so a queued task never waits beside an idle worker
// and the manager has nothing left to hand out; it still runs, for what the host expects of a
// started pool.
int CTQ_ThreadPool::AddTask(CTQ_ThreadTask* task)
{
    CTQ_ThreadPoolData* pool = m_data;
    if (!pool || !task || ktqStopping(pool))
        return -1;
    {
        // Every worker busy and no room for another (a steady flow of tasks): the task only
        // joins the queue, which a finishing worker looks at before it goes idle. The worker
        // lists and the manager fields change under both locks, so the queue lock alone reads
        // them whole.
        std::lock_guard<std::mutex> queueLock(pool->queueLock);
        if (pool->manager && pool->managerStarted && pool->idleWorkers.empty() &&
            !pool->busyWorkers.empty() &&
            std::int32_t(pool->busyWorkers.size()) >= workerLimit(pool)) {
            ktqEnqueue(pool, task);
            return 0;
        }
    }
    std::lock_guard<std::recursive_mutex> workerLock(pool->workerLock);
    if (!startManager(pool))
        return -1;
    const bool noWorker = pool->busyWorkers.empty() && pool->idleWorkers.empty();
    const bool roomForOne =
        pool->idleWorkers.empty() && std::int32_t(pool->busyWorkers.size()) < workerLimit(pool);
    if (noWorker || roomForOne) {
        auto* worker = new CTQ_WorkThread(pool);
        worker->CreateThreadData();
        if (ITQ_ThreadData* data = worker->threadData())
            data->Start();
        std::lock_guard<std::mutex> queueLock(pool->queueLock);
        pool->idleWorkers.push_back(worker);
        ++pool->createdWorkers;
    }
    std::lock_guard<std::mutex> queueLock(pool->queueLock);
    ktqEnqueue(pool, task);
    if (!pool->idleWorkers.empty() && !ktqStopping(pool))
        dispatchLocked(pool);
    return 0;
}

std::int32_t ktqStopPoolThreads(CTQ_ThreadPoolData* pool, std::int32_t timeoutMs)
{
    if (!pool)
        return 0;
    pool->stopRequested.store(1);

    std::vector<CTQ_WorkThread*> workers;
    CTQ_ThreadPoolThread* manager;
    {
        std::lock_guard<std::recursive_mutex> workerLock(pool->workerLock);
        workers.assign(pool->busyWorkers.begin(), pool->busyWorkers.end());
        workers.insert(workers.end(), pool->idleWorkers.begin(), pool->idleWorkers.end());
        manager = pool->manager;
    }
    // Wake everything, then wait outside the locks: a finishing worker still needs them.
    if (manager && manager->managerThreadData())
        manager->managerThreadData()->requestStop();
    for (CTQ_WorkThread* worker : workers) {
        if (CTQ_TaskThreadData* data = worker->taskThreadData())
            data->requestStop();
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    auto remaining = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return std::int32_t(std::max<std::int64_t>(left.count(), 0));
    };
    std::int32_t running = 0;
    if (manager && manager->threadData() && manager->threadData()->Wait(remaining()) == 1)
        ++running;
    for (CTQ_WorkThread* worker : workers) {
        if (worker->threadData() && worker->threadData()->Wait(remaining()) == 1)
            ++running;
    }
    // Threads still inside a task keep their objects: they are leaked rather than freed under
    // a running thread, and the stop flag stays set so they take nothing more.
    if (running > 0)
        return running;

    {
        std::lock_guard<std::recursive_mutex> workerLock(pool->workerLock);
        for (CTQ_WorkThread* worker : workers)
            delete worker;
        delete manager;
        std::lock_guard<std::mutex> queueLock(pool->queueLock);
        pool->busyWorkers.clear();
        pool->idleWorkers.clear();
        pool->manager = nullptr;
        pool->managerStarted = 0;
        pool->taskQueue.clear();
    }
    pool->stopThreads = nullptr;
    registry().remove(pool);
    pool->stopRequested.store(0);
    return 0;
}
