// SPDX-License-Identifier: MIT
#pragma once

// The thread of one worker. It waits on its start event, runs the worker's current task, then
// reports the worker finished; it leaves its loop only when the host stops the pool.

#include "itq_threaddata.h"
#include "ktqsync.h"

#include <atomic>
#include <thread>

class CTQ_ThreadTask;
class CTQ_WorkThread;

class CTQ_TaskThreadData final : public ITQ_ThreadData
{
public:
    explicit CTQ_TaskThreadData(CTQ_WorkThread* owner);
    // Waits for a running task to end, then stops and joins the thread.
    ~CTQ_TaskThreadData() override;

    // Creates the thread, running at once.
    std::int32_t Start() override;
    std::int32_t Suspend() override;
    std::int32_t Resume() override;
    std::int32_t Wait(std::int32_t timeoutMs) override;
    // Stores the current task (any value).
    std::int32_t SetParam(void* param) override;
    std::uint32_t ThreadId() const override { return m_threadId; }
    std::int32_t State() const override { return m_state.load(); }

    CTQ_ThreadTask* task() const { return m_task.load(); }
    void signalStart() { m_startEvent.set(); }
    // Makes the thread leave its loop after its current task.
    void requestStop();

private:
    void threadMain();
    bool stopping() const;

    std::thread m_thread;
    KTQManualResetEvent m_startEvent;
    KTQManualResetEvent m_doneEvent;
    KTQManualResetEvent m_exitedEvent;
    KTQStartGate m_gate;
    std::uint32_t m_threadId = 0;
    std::atomic<std::int32_t> m_suspended{1};
    std::atomic<CTQ_ThreadTask*> m_task{nullptr};
    CTQ_WorkThread* m_owner;
    std::atomic<std::int32_t> m_state{-1};
    std::atomic<bool> m_stop{false};
    // The thread's own: whether its last watch for a task saw one, and how often it slept.
    bool m_watchPaid = true;
    unsigned m_sleeps = 0;
};
