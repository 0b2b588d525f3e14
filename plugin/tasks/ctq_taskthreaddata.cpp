// SPDX-License-Identifier: MIT
#include "ctq_taskthreaddata.h"

#include "ctq_thread.h"
#include "ctq_threadpool_p.h"
#include "ctq_workthread.h"

#include <system_error>

namespace {
constexpr std::int32_t kIdleSpinUs = 50;
constexpr int kWatchRetry = 8;
} // namespace

CTQ_TaskThreadData::CTQ_TaskThreadData(CTQ_WorkThread* owner) : m_owner(owner) {}

CTQ_TaskThreadData::~CTQ_TaskThreadData()
{
    if (m_state.load() == 1)
        m_doneEvent.wait();
    requestStop();
    ktqJoinOrDetach(m_thread);
}

std::int32_t CTQ_TaskThreadData::Start()
{
    if (m_thread.joinable())
        return 1;
    m_startEvent.reset();
    m_doneEvent.reset();
    try {
        m_threadId = ktqNextThreadId();
        m_thread = std::thread(&CTQ_TaskThreadData::threadMain, this);
    } catch (const std::system_error&) {
        m_threadId = 0;
        return 0;
    }
    m_suspended.store(0);
    return 1;
}

std::int32_t CTQ_TaskThreadData::Suspend()
{
    m_suspended.store(1);
    return m_gate.suspend();
}

std::int32_t CTQ_TaskThreadData::Resume()
{
    m_suspended.store(0);
    m_state.store(0);
    return m_gate.resume();
}

std::int32_t CTQ_TaskThreadData::Wait(std::int32_t timeoutMs)
{
    if (!m_thread.joinable())
        return -1;
    return m_exitedEvent.wait(timeoutMs) ? 0 : 1;
}

std::int32_t CTQ_TaskThreadData::SetParam(void* param)
{
    m_task.store(static_cast<CTQ_ThreadTask*>(param));
    return 1;
}

void CTQ_TaskThreadData::requestStop()
{
    m_stop.store(true);
    m_gate.open();
    m_startEvent.set();
}

bool CTQ_TaskThreadData::stopping() const
{
    return m_stop.load() || (m_owner && ktqStopping(m_owner->pool()));
}

void CTQ_TaskThreadData::threadMain()
{
    for (;;) {
        m_gate.pass();
        if (stopping())
            break;
        m_state.store(0);
        // A worker that has just gone idle is often handed the next task at once (a command
        // posts its steps one after the other): it watches for it a moment before it sleeps.
        // Only while that pays: when the next task comes later (the poster is slow, or waits
        // for a processor on a busy machine), watching takes processor time from the poster, so
        // the worker goes straight to sleep and tries a watch again every few times.
        const bool watch = m_watchPaid || ++m_sleeps % kWatchRetry == 0;
        m_watchPaid = m_startEvent.waitSpinningFirst(watch ? kIdleSpinUs : 0);
        if (stopping())
            break;
        CTQ_WorkThread* owner = m_owner;
        CTQ_ThreadTask* task = m_task.load();
        if (!owner || !task)
            continue;
        m_doneEvent.reset();
        m_state.store(1);
        owner->ThreadStep();
        m_startEvent.reset();
        m_doneEvent.set();
        owner->taskDone(task);
    }
    m_state.store(-1);
    m_exitedEvent.set();
}
