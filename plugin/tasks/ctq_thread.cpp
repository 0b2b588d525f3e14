// SPDX-License-Identifier: MIT
#include "ctq_thread.h"

#include "itq_threaddata.h"

// Frees leftover thread data, hands out thread numbers and gives up stopped threads.
CTQ_Thread::~CTQ_Thread()
{
    delete m_threadData;
}

std::uint32_t ktqNextThreadId()
{
    static std::atomic<std::uint32_t> next{0};
    std::uint32_t id = ++next;
    // After 4294967295 the counter wraps to 0, so the next number is 1.
    return id ? id : ++next;
}

void ktqJoinOrDetach(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}
