// SPDX-License-Identifier: MIT
#pragma once

// Pool logic shared by the posting code, the manager and the workers.

#include <cstdint>

class CTQ_ThreadTask;
struct CTQ_ThreadPoolData;

// Removes and returns the queued task of highest priority (as it was when posted), the earliest
// among equals; null when the queue is empty. The queue lock must be held.
CTQ_ThreadTask* ktqTakeNextTask(CTQ_ThreadPoolData* pool);

// Appends a posting of `task` to the queue. The queue lock must be held and the manager exist.
void ktqEnqueue(CTQ_ThreadPoolData* pool, CTQ_ThreadTask* task);
// Removes the first queued posting of `task`; false when none is queued. Queue lock held.
bool ktqRemoveQueued(CTQ_ThreadPoolData* pool, CTQ_ThreadTask* task);
// Postings of `task` in the queue. Queue lock held.
int ktqQueuedCopies(const CTQ_ThreadPoolData* pool, const CTQ_ThreadTask* task);

// One dispatch of the manager: the next task to the most recently idled worker. Takes the
// worker lock, then the queue lock. -1 when there was an idle worker but no task.
std::int32_t ktqDispatch(CTQ_ThreadPoolData* pool);

// True while the host stops the pool's threads.
bool ktqStopping(const CTQ_ThreadPoolData* pool);

// Stops and joins every thread of the pool (installed as the pool's stopThreads hook).
std::int32_t ktqStopPoolThreads(CTQ_ThreadPoolData* pool, std::int32_t timeoutMs);
