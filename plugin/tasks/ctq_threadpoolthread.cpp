// SPDX-License-Identifier: MIT
#include "ctq_threadpoolthread.h"

#include "ctq_threadpool_p.h"
#include "ctq_threadpooltheaddata.h"

#include "ctq_threadpool.h"

// Ties the manager's thread to the pool: CreateThreadData builds thread data that points back
// here, wake() releases its semaphore, and the woken thread calls ThreadStep for one dispatch.
CTQ_ThreadPoolThread::CTQ_ThreadPoolThread(CTQ_ThreadPoolData* pool) : CTQ_Thread(pool) {}

CTQ_ThreadPoolThread::~CTQ_ThreadPoolThread()
{
    ReleaseThreadData();
}

std::int32_t CTQ_ThreadPoolThread::CreateThreadData()
{
    auto* data = new CTQ_ThreadPoolTheadData(this);
    data->SetParam(pool());
    delete m_threadData;
    m_threadData = data;
    return 1;
}

std::int32_t CTQ_ThreadPoolThread::ThreadStep()
{
    CTQ_ThreadPoolData* data = pool();
    return data ? ktqDispatch(data) : -1;
}

void CTQ_ThreadPoolThread::ReleaseThreadData()
{
    // Goes first: the data's destructor asks the thread to stop, and a ThreadStep starting
    // meanwhile still reads the pool pointer that is cleared below.
    delete m_threadData;
    m_threadData = nullptr;
    setParam(nullptr);
}

CTQ_ThreadPoolTheadData* CTQ_ThreadPoolThread::managerThreadData() const
{
    return static_cast<CTQ_ThreadPoolTheadData*>(m_threadData);
}

void CTQ_ThreadPoolThread::wake()
{
    if (CTQ_ThreadPoolTheadData* data = managerThreadData())
        data->wake();
}
