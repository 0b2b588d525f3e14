// SPDX-License-Identifier: MIT
#pragma once

// A worker of the pool: runs one task at a time on its own thread and is kept for reuse. Its
// parameter is the current task. Created by AddTask, lives until the host stops the pool.

#include "ctq_thread.h"

#include <mutex>

class CTQ_TaskThreadData;
class CTQ_ThreadTask;
struct CTQ_ThreadPoolData;

class CTQ_WorkThread final : public CTQ_Thread
{
public:
    explicit CTQ_WorkThread(CTQ_ThreadPoolData* pool);
    ~CTQ_WorkThread() override;

    // Makes the worker's thread data and hands it the current task; 0.
    std::int32_t CreateThreadData() override;
    // Runs the current task: Prepare, Run while it answers 1, Finish, all under the task mutex.
    // -1 when Prepare refused or the last Run returned non-zero, else 0.
    std::int32_t ThreadStep() override;
    void ReleaseThreadData() override;

    CTQ_ThreadPoolData* pool() const { return m_pool; }
    CTQ_ThreadTask* currentTask() const { return static_cast<CTQ_ThreadTask*>(param()); }
    CTQ_TaskThreadData* taskThreadData() const;

    // Makes `task` current and wakes the thread. Called with the pool's queue lock held.
    void startTask(CTQ_ThreadTask* task);
    // On the worker thread after a task: drops a second posting of it that was already queued
    // when it started, then goes straight on with the next queued task or joins the idle
    // workers.
    void taskDone(CTQ_ThreadTask* task);

private:
    CTQ_ThreadPoolData* m_pool;
    // Postings of the current task still queued when it started (under the queue lock). One
    // made while it ran is a new request and must stay.
    int m_queuedAtStart = 0;
    std::recursive_mutex m_taskMutex; // held while a task runs
};
