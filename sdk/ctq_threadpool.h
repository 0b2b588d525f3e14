// SPDX-License-Identifier: MIT
#pragma once

// The thread-pool instance the host creates and the module posts tasks to. The host owns the
// holder and its data; the module's posting, dispatching and worker code operates on the data,
// so its layout is shared: field order and widths must not change.

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <vector>

class CTQ_ThreadPoolThread;
class CTQ_WorkThread;

// Base of every pooled task. The pool reads the priority cell when choosing the next task.
class CTQ_ThreadTask
{
public:
    CTQ_ThreadTask() : m_priority(new std::int32_t(0)) {}
    CTQ_ThreadTask(const CTQ_ThreadTask&) = delete;
    CTQ_ThreadTask& operator=(const CTQ_ThreadTask&) = delete;
    virtual ~CTQ_ThreadTask() { delete m_priority; }

    // Called on the worker first; -1 means the task must not run (then only Finish is called).
    virtual std::int32_t Prepare() { return 0; }
    // The task body; 1 asks the worker to call it again, any other value ends the task.
    virtual std::int32_t Run() { return 0; }
    // Called on the worker after Run, or after a refused Prepare.
    virtual void Finish() {}

    std::int32_t* priorityCell() const { return m_priority; }
    std::int32_t priority() const { return m_priority ? *m_priority : -1; }
    void setPriority(std::int32_t p)
    {
        if (m_priority)
            *m_priority = p;
    }

private:
    std::int32_t* m_priority;
};

struct CTQ_ThreadPoolData
{
    std::int32_t maxWorkers = 0;      // 0 = the processor count, read at each check
    std::int32_t createdWorkers = 0;  // only counts up
    CTQ_ThreadPoolThread* manager = nullptr;
    std::int32_t managerStarted = 0;
    std::list<CTQ_WorkThread*> busyWorkers;
    std::deque<CTQ_WorkThread*> idleWorkers;
    std::vector<CTQ_ThreadTask*> taskQueue; // posting order
    std::mutex queueLock;                   // guards taskQueue
    std::recursive_mutex workerLock;        // guards the worker collections and manager fields;
                                            // taken before queueLock when both are needed

    // Added by the reference host; everything above is the shared layout.
    // Replaces the system's processor count when positive (tests).
    std::int32_t processorCountOverride = 0;
    // Set while the host stops the pool's threads; no task starts and no thread is created.
    std::atomic<std::int32_t> stopRequested{0};
    // Installed by the task engine when it starts the manager: stops and joins every thread of
    // this pool within the time-out and deletes the thread objects. 0 when all threads ended.
    std::int32_t (*stopThreads)(CTQ_ThreadPoolData* pool, std::int32_t timeoutMs) = nullptr;
};

class CTQ_ThreadPool
{
public:
    explicit CTQ_ThreadPool(CTQ_ThreadPoolData* data = nullptr, void* owner = nullptr)
        : m_owner(owner), m_data(data)
    {
    }

    // Queues the task, or hands it to an idle worker at once: 0, or -1 when the manager cannot
    // be started or the holder has no data. The task stays owned by the caller. Implemented by
    // the module's task engine.
    int AddTask(CTQ_ThreadTask* task);

    CTQ_ThreadPoolData* data() const { return m_data; }
    void* owner() const { return m_owner; }

private:
    void* m_owner;
    CTQ_ThreadPoolData* m_data;
};
