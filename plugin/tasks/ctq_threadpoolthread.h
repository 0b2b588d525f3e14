// SPDX-License-Identifier: MIT
#pragma once

// The pool's manager: one thread that, each time it is woken, hands the next queued task to an
// idle worker. Posting hands tasks out itself, so it is started with the pool but seldom finds
// anything to do. Its parameter is the pool data.

#include "ctq_thread.h"
#include "ktqqueueindex.h"

class CTQ_ThreadPoolTheadData;
struct CTQ_ThreadPoolData;

class CTQ_ThreadPoolThread final : public CTQ_Thread
{
public:
    explicit CTQ_ThreadPoolThread(CTQ_ThreadPoolData* pool);
    ~CTQ_ThreadPoolThread() override;

    // Makes the manager's thread data and hands it the pool data; 1.
    std::int32_t CreateThreadData() override;
    // One dispatch.
    std::int32_t ThreadStep() override;
    void ReleaseThreadData() override;

    CTQ_ThreadPoolData* pool() const { return static_cast<CTQ_ThreadPoolData*>(param()); }
    CTQ_ThreadPoolTheadData* managerThreadData() const;
    // Releases the wake-up semaphore by one.
    void wake();
    // Tasks handed out so far; read under the pool's worker lock.
    std::int64_t dispatched() const { return m_dispatched; }
    void countDispatch() { ++m_dispatched; }
    // The pool's queue as the dispatch looks at it; under the pool's queue lock.
    KTQQueueIndex& queueIndex() { return m_queueIndex; }

private:
    std::int64_t m_dispatched = 0; // written under the worker lock
    KTQQueueIndex m_queueIndex;
};
