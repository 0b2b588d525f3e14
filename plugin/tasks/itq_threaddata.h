// SPDX-License-Identifier: MIT
#pragma once

// One operating-system thread as the pool's thread objects see it. Owned by its CTQ_Thread;
// the operations are called under the pool's worker lock or by the owner.

#include <cstdint>

class ITQ_ThreadData
{
public:
    // 1 when the thread was created, 0 when it could not be.
    virtual std::int32_t Start() = 0;
    virtual std::int32_t Suspend() = 0;
    // The previous suspend count.
    virtual std::int32_t Resume() = 0;
    // 0 when the thread ended, 1 on time-out, -1 when there is no thread.
    virtual std::int32_t Wait(std::int32_t timeoutMs) = 0;
    virtual std::int32_t SetParam(void* param) = 0;
    virtual std::uint32_t ThreadId() const = 0;
    // -1 not started, 0 waiting, 1 working.
    virtual std::int32_t State() const = 0;
    // Last, so the operations above keep their slots.
    virtual ~ITQ_ThreadData() = default;
};
