// SPDX-License-Identifier: MIT
#pragma once

// Portable stand-ins for the system objects the pool's threads wait on. Each is a mutex with a
// condition variable; errors of the underlying primitives surface as std::system_error. They are
// small and always used together, so they share one header.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct CTQ_ThreadPoolData;

// An event that stays signalled until it is reset; every waiter passes while it is set.
class KTQManualResetEvent
{
public:
    explicit KTQManualResetEvent(bool signalled = false) : m_signalled(signalled), m_seen(signalled)
    {
    }
    KTQManualResetEvent(const KTQManualResetEvent&) = delete;
    KTQManualResetEvent& operator=(const KTQManualResetEvent&) = delete;

    void set();
    void reset();
    bool isSet() const;
    // Blocks until signalled.
    void wait();
    // false on time-out; a negative time-out waits without limit.
    bool wait(std::int32_t timeoutMs);
    // Watches the event for up to `spinUs` microseconds before it blocks: a thread that is
    // signalled meanwhile neither sleeps nor needs waking (tens of microseconds each). True when
    // it was signalled without blocking, false when the thread had to block.
    bool waitSpinningFirst(std::int32_t spinUs);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_signalled;
    std::atomic<bool> m_seen; // m_signalled, for watching without the mutex
};

// A counting semaphore with an upper bound: releases beyond the bound are dropped, so with a
// maximum of 1 several releases before a wait give one wake-up.
class KTQSemaphore
{
public:
    KTQSemaphore(std::int32_t initial, std::int32_t maximum) : m_count(initial), m_maximum(maximum)
    {
    }
    KTQSemaphore(const KTQSemaphore&) = delete;
    KTQSemaphore& operator=(const KTQSemaphore&) = delete;

    // false when the count was already at its maximum.
    bool release();
    void acquire();
    std::int32_t count() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::int32_t m_count;
    std::int32_t m_maximum;
};

// Holds a thread at a fixed point while its suspend count is positive: the portable form of a
// thread created suspended. Suspending takes effect the next time the thread passes the gate.
class KTQStartGate
{
public:
    explicit KTQStartGate(std::int32_t suspendCount = 0) : m_count(suspendCount) {}
    KTQStartGate(const KTQStartGate&) = delete;
    KTQStartGate& operator=(const KTQStartGate&) = delete;

    // Both return the previous suspend count.
    std::int32_t suspend();
    std::int32_t resume();
    // Lets the thread through for good (shutdown).
    void open();
    // Called by the gated thread; blocks while suspended.
    void pass();

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::int32_t m_count;
    bool m_open = false;
};

// The processor count the pool uses for a worker limit of 0: the pool's override when positive,
// else the system's (at least 1).
std::int32_t ktqProcessorCount(const CTQ_ThreadPoolData* pool);
