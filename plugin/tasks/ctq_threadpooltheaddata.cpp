// SPDX-License-Identifier: MIT
#include "ctq_threadpooltheaddata.h"

#include "ctq_thread.h"
#include "ctq_threadpool_p.h"
#include "ctq_threadpoolthread.h"

#include <system_error>

// Runs the manager's loop on its own thread: each pass goes through the gate, waits on the wake-up
// semaphore and calls the owner's ThreadStep for one dispatch. Start creates the thread behind the
// closed gate and Resume lets it through. A stop, from requestStop or from the pool, is looked for
// after each of the two waits.
CTQ_ThreadPoolTheadData::CTQ_ThreadPoolTheadData(CTQ_ThreadPoolThread* owner) : m_owner(owner) {}

CTQ_ThreadPoolTheadData::~CTQ_ThreadPoolTheadData()
{
    requestStop();
    ktqJoinOrDetach(m_thread);
}

std::int32_t CTQ_ThreadPoolTheadData::Start()
{
    if (m_thread.joinable())
        return 1;
    try {
        m_threadId = ktqNextThreadId();
        m_thread = std::thread(&CTQ_ThreadPoolTheadData::threadMain, this);
    } catch (const std::system_error&) {
        m_threadId = 0;
        return 0;
    }
    m_suspended.store(1);
    return 1;
}

std::int32_t CTQ_ThreadPoolTheadData::Suspend()
{
    const std::int32_t previous = m_gate.suspend();
    m_suspended.store(1);
    return previous;
}

std::int32_t CTQ_ThreadPoolTheadData::Resume()
{
    const std::int32_t previous = m_gate.resume();
    m_suspended.store(0);
    m_state.store(0);
    return previous;
}

std::int32_t CTQ_ThreadPoolTheadData::Wait(std::int32_t timeoutMs)
{
    if (!m_thread.joinable())
        return -1;
    return m_exitedEvent.wait(timeoutMs) ? 0 : 1;
}

std::int32_t CTQ_ThreadPoolTheadData::SetParam(void* param)
{
    if (!param)
        return 0;
    m_pool.store(static_cast<CTQ_ThreadPoolData*>(param));
    return 1;
}

void CTQ_ThreadPoolTheadData::requestStop()
{
    // Set before the gate and the semaphore are released, so a thread woken from either wait finds
    // the flag and leaves without dispatching.
    m_stop.store(true);
    m_gate.open();
    m_wake.release();
}

bool CTQ_ThreadPoolTheadData::stopping() const
{
    if (m_stop.load())
        return true;
    // Null until SetParam has stored a pool; until then only the thread's own flag can end the
    // loop.
    const CTQ_ThreadPoolData* data = m_pool.load();
    return data && ktqStopping(data);
}

void CTQ_ThreadPoolTheadData::threadMain()
{
    for (;;) {
        m_gate.pass();
        if (stopping())
            break;
        m_state.store(0);
        m_wake.acquire();
        if (stopping())
            break;
        if (!m_owner)
            continue;
        m_state.store(1);
        m_owner->ThreadStep();
    }
    m_state.store(-1);
    m_exitedEvent.set();
}
