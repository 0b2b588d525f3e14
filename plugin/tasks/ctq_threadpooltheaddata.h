// SPDX-License-Identifier: MIT
#pragma once

// The manager's thread. Created suspended; once resumed it waits on its wake-up semaphore
// (maximum count 1) and lets its owner dispatch after each wake-up. It leaves its loop only when
// the host stops the pool.

#include "itq_threaddata.h"
#include "ktqsync.h"

#include <atomic>
#include <thread>

class CTQ_ThreadPoolThread;
struct CTQ_ThreadPoolData;

class CTQ_ThreadPoolTheadData final : public ITQ_ThreadData
{
public:
    explicit CTQ_ThreadPoolTheadData(CTQ_ThreadPoolThread* owner);
    // Stops and joins the thread.
    ~CTQ_ThreadPoolTheadData() override;

    // Creates the thread suspended.
    std::int32_t Start() override;
    std::int32_t Suspend() override;
    std::int32_t Resume() override;
    std::int32_t Wait(std::int32_t timeoutMs) override;
    // Stores the pool data; refuses null (0).
    std::int32_t SetParam(void* param) override;
    std::uint32_t ThreadId() const override { return m_thread.joinable() ? m_threadId : 0; }
    std::int32_t State() const override { return m_state.load(); }

    CTQ_ThreadPoolData* pool() const { return m_pool.load(); }
    void wake() { m_wake.release(); }
    void requestStop();

private:
    void threadMain();
    bool stopping() const;

    std::atomic<CTQ_ThreadPoolData*> m_pool{nullptr};
    CTQ_ThreadPoolThread* m_owner;
    std::thread m_thread;
    KTQSemaphore m_wake{0, 1};
    std::uint32_t m_threadId = 0;
    std::atomic<std::int32_t> m_suspended{1};
    std::atomic<std::int32_t> m_state{-1};
    KTQStartGate m_gate{1};
    KTQManualResetEvent m_exitedEvent;
    std::atomic<bool> m_stop{false};
};
