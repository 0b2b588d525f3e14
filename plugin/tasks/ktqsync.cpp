// SPDX-License-Identifier: MIT
#include "ktqsync.h"

#include "ctq_threadpool.h"

#include <chrono>
#include <thread>

// Builds an event, a counting semaphore and a start gate, each from a mutex and a condition
// variable. State changes under the mutex, and each wait tests its condition again on waking, so
// spurious wake-ups do no harm. Waiters are notified after the mutex is released, which spares
// them from waking only to block on it.
void KTQManualResetEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
        // Written under the mutex together with m_signalled, so the two agree whenever it is free.
        // The release store pairs with the acquire loads in waitSpinningFirst().
        m_seen.store(true, std::memory_order_release);
    }
    m_cond.notify_all();
}

void KTQManualResetEvent::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
    m_seen.store(false, std::memory_order_release);
}

bool KTQManualResetEvent::isSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signalled;
}

void KTQManualResetEvent::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_signalled; });
}

bool KTQManualResetEvent::wait(std::int32_t timeoutMs)
{
    if (timeoutMs < 0) {
        wait();
        return true;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_signalled; });
}

bool KTQManualResetEvent::waitSpinningFirst(std::int32_t spinUs)
{
    if (m_seen.load(std::memory_order_acquire))
        return true;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::microseconds(spinUs);
    for (int round = 1; spinUs > 0; ++round) {
        if (m_seen.load(std::memory_order_acquire))
            return true;
        // The clock is read on every 32nd round only, so most rounds are just a load and a pause.
        // A spinUs of 0 or less skips the loop.
        if (round % 32 == 0 && Clock::now() >= until)
            break;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
    wait();
    return false;
}

bool KTQSemaphore::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count >= m_maximum)
            return false;
        ++m_count;
    }
    // One unit was added, so one waiter can use it.
    m_cond.notify_one();
    return true;
}

void KTQSemaphore::acquire()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

std::int32_t KTQSemaphore::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

std::int32_t KTQStartGate::suspend()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count++;
}

std::int32_t KTQStartGate::resume()
{
    std::int32_t previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = m_count;
        // The count stops at 0. Two suspends return 0 and 1, the two resumes after them 2 and 1,
        // and a further one returns 0.
        if (m_count > 0)
            --m_count;
    }
    m_cond.notify_all();
    return previous;
}

void KTQStartGate::open()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
    }
    m_cond.notify_all();
}

void KTQStartGate::pass()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Once open, the gate ignores the count, so a later suspend() no longer holds the thread.
    m_cond.wait(lock, [this] { return m_open || m_count == 0; });
}

std::int32_t ktqProcessorCount(const CTQ_ThreadPoolData* pool)
{
    if (pool && pool->processorCountOverride > 0)
        return pool->processorCountOverride;
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the number is not known.
    return n > 0 ? std::int32_t(n) : 1;
}
