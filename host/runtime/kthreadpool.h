// SPDX-License-Identifier: MIT
#pragma once

// The host's global thread pool for short background jobs (not the page-operation pool).

#include "runtime_global.h"

#include <QAtomicInt>

#include <functional>
#include <memory>

class QThreadPool;

class HOST_RUNTIME_EXPORT KThreadPool
{
public:
    static KThreadPool* globalInstance();

    void start(std::function<void()> job);
    // Waits for every started job; false on time-out.
    bool waitForDone(int msecs = -1);
    // Jobs started since the process began.
    int startedCount() const;

private:
    KThreadPool();
    std::unique_ptr<QThreadPool> m_pool;
    QAtomicInt m_started;
};
