// SPDX-License-Identifier: MIT
#include "ctq_workthread.h"

#include "ctq_taskthreaddata.h"
#include "ctq_threadpool_p.h"

#include "ctq_threadpool.h"

#include <algorithm>

CTQ_WorkThread::CTQ_WorkThread(CTQ_ThreadPoolData* pool) : CTQ_Thread(nullptr), m_pool(pool) {}

CTQ_WorkThread::~CTQ_WorkThread()
{
    ReleaseThreadData();
}

std::int32_t CTQ_WorkThread::CreateThreadData()
{
    auto* data = new CTQ_TaskThreadData(this);
    if (CTQ_ThreadTask* task = currentTask())
        data->SetParam(task);
    delete m_threadData;
    m_threadData = data;
    return 0;
}

CTQ_TaskThreadData* CTQ_WorkThread::taskThreadData() const
{
    return static_cast<CTQ_TaskThreadData*>(m_threadData);
}

std::int32_t CTQ_WorkThread::ThreadStep()
{
    std::lock_guard<std::recursive_mutex> lock(m_taskMutex);
    CTQ_ThreadTask* task = currentTask();
    if (!task)
        return -1;
    if (task->Prepare() == -1) {
        task->Finish();
        return -1;
    }
    std::int32_t result;
    do {
        result = task->Run();
    } while (result == 1);
    task->Finish();
    return result != 0 ? -1 : 0;
}

void CTQ_WorkThread::ReleaseThreadData()
{
    std::lock_guard<std::recursive_mutex> lock(m_taskMutex);
    setParam(nullptr);
    delete m_threadData;
    m_threadData = nullptr;
}

void CTQ_WorkThread::startTask(CTQ_ThreadTask* task)
{
    m_queuedAtStart = ktqQueuedCopies(m_pool, task);
    setParam(task);
    if (CTQ_TaskThreadData* data = taskThreadData()) {
        data->SetParam(task);
        data->signalStart();
    }
}

void CTQ_WorkThread::taskDone(CTQ_ThreadTask* task)
{
    setParam(nullptr);
    if (CTQ_TaskThreadData* data = taskThreadData())
        data->SetParam(nullptr);
    {
        std::lock_guard<std::mutex> queueLock(m_pool->queueLock);
        // The run has already left the queue. Taking out the first copy regardless would drop
        // a posting made after Finish (a command run again at once) and its poster would wait
        // for ever.
        if (m_queuedAtStart > 0)
            ktqRemoveQueued(m_pool, task);
        m_queuedAtStart = 0;
        // Straight on with the next task, without going idle.
        if (!ktqStopping(m_pool)) {
            if (CTQ_ThreadTask* next = ktqTakeNextTask(m_pool)) {
                startTask(next);
                return;
            }
        }
    }
    // The queue is looked at once more under the worker lock: a task posted after the look above
    // found no idle worker, so the manager could not hand it out, and nobody else would.
    std::lock_guard<std::recursive_mutex> workerLock(m_pool->workerLock);
    std::lock_guard<std::mutex> queueLock(m_pool->queueLock);
    if (!ktqStopping(m_pool)) {
        if (CTQ_ThreadTask* next = ktqTakeNextTask(m_pool)) {
            startTask(next);
            return;
        }
    }
    auto& busy = m_pool->busyWorkers;
    auto it = std::find(busy.begin(), busy.end(), this);
    if (it != busy.end())
        busy.erase(it);
    m_pool->idleWorkers.push_back(this);
}
