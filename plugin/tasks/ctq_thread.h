// SPDX-License-Identifier: MIT
#pragma once

// A pool thread object: it owns the thread data that wraps one operating-system thread, and is
// called back on that thread each time the thread is woken.

#include <atomic>
#include <cstdint>
#include <thread>

class ITQ_ThreadData;

class CTQ_Thread
{
public:
    explicit CTQ_Thread(void* param = nullptr) : m_param(param) {}
    CTQ_Thread(const CTQ_Thread&) = delete;
    CTQ_Thread& operator=(const CTQ_Thread&) = delete;
    // Subclasses release their thread data in their own destructor; this one only frees what is
    // left.
    virtual ~CTQ_Thread();

    // 1 and nothing else in the base.
    virtual std::int32_t CreateThreadData() { return 1; }
    // Runs on the thread after each wake-up.
    virtual std::int32_t ThreadStep() { return 0; }
    virtual void ReleaseThreadData() {}

    ITQ_ThreadData* threadData() const { return m_threadData; }
    void* param() const { return m_param.load(std::memory_order_acquire); }
    void setParam(void* param) { m_param.store(param, std::memory_order_release); }

protected:
    ITQ_ThreadData* m_threadData = nullptr; // owned

private:
    std::atomic<void*> m_param;
};

// Numbers for thread ids: unique in the process, never 0.
std::uint32_t ktqNextThreadId();

// Ends the ownership of a stopped thread: joins it, or detaches it when the caller is that
// thread itself (its data deleted from its own task).
void ktqJoinOrDetach(std::thread& thread);
