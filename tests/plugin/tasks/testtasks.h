// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Small tasks and a private pool for the engine's tests. Every wait is bounded, so a broken
// engine fails a test instead of hanging it.

#include "ctq_threadpool.h"
#include "tasks/ktqsync.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tasktest {

constexpr std::int32_t kTimeoutMs = 10000;

// Records what the worker did with it; optionally held in Run until released.
class CountingTask : public CTQ_ThreadTask
{
public:
    explicit CountingTask(bool gated = false) : m_gated(gated) {}

    std::int32_t Prepare() override
    {
        noteThread();
        ++prepares;
        started.set();
        return prepareResult;
    }
    std::int32_t Run() override
    {
        noteThread();
        const int n = runs++;
        if (m_gated && n == 0)
            release.wait(kTimeoutMs);
        if (sequence)
            order = sequence->fetch_add(1);
        return n < int(runResults.size()) ? runResults[size_t(n)] : 0;
    }
    void Finish() override
    {
        noteThread();
        finishedAfterRuns = runs.load();
        const int n = ++finishes;
        if (onFinish)
            onFinish(n);
        finished.set();
    }

    // The distinct threads that called the task.
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

    std::int32_t prepareResult = 0;
    std::vector<std::int32_t> runResults; // Run's answers in turn, then 0
    std::atomic<int>* sequence = nullptr; // when set, Run takes the next number of it
    std::function<void(int)> onFinish;    // called in Finish with the number of finishes so far
    std::atomic<int> order{-1};
    std::atomic<int> prepares{0};
    std::atomic<int> runs{0};
    std::atomic<int> finishes{0};
    std::atomic<int> finishedAfterRuns{-1};
    KTQManualResetEvent started;
    KTQManualResetEvent release;
    KTQManualResetEvent finished;

private:
    void noteThread()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto id = std::this_thread::get_id();
        if (m_threads.empty() || m_threads.back() != id)
            m_threads.push_back(id);
    }

    bool m_gated;
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
};

// A pool the test owns. It outlives its tasks' runs: the destructor releases every gated task,
// stops and joins the threads, and only then frees the tasks.
class TestPool
{
public:
    explicit TestPool(std::int32_t maxWorkers, std::int32_t processors = 0) : pool(&data)
    {
        data.maxWorkers = maxWorkers;
        data.processorCountOverride = processors;
    }
    ~TestPool()
    {
        for (auto& task : m_tasks)
            task->release.set();
        stop();
    }
    TestPool(const TestPool&) = delete;
    TestPool& operator=(const TestPool&) = delete;

    CountingTask* newTask(bool gated = false)
    {
        m_tasks.push_back(std::make_unique<CountingTask>(gated));
        return m_tasks.back().get();
    }
    // 0 when every thread ended.
    std::int32_t stop() { return data.stopThreads ? data.stopThreads(&data, kTimeoutMs) : 0; }

    int idleCount()
    {
        std::lock_guard<std::recursive_mutex> lock(data.workerLock);
        return int(data.idleWorkers.size());
    }
    int busyCount()
    {
        std::lock_guard<std::recursive_mutex> lock(data.workerLock);
        return int(data.busyWorkers.size());
    }
    int queued()
    {
        std::lock_guard<std::mutex> lock(data.queueLock);
        return int(data.taskQueue.size());
    }
    int created()
    {
        std::lock_guard<std::recursive_mutex> lock(data.workerLock);
        return data.createdWorkers;
    }

    CTQ_ThreadPoolData data;
    CTQ_ThreadPool pool;

private:
    std::vector<std::unique_ptr<CountingTask>> m_tasks;
};

} // namespace tasktest
