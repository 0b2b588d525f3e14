// SPDX-License-Identifier: MIT
#include "ktqqueueindex.h"

#include "ctq_threadpool.h"

// Keeps two counts in step, postings per task and postings per priority, so that queries need no
// walk over the queue. Each added() needs one matching removed(); an unknown task is ignored
// there.
void KTQQueueIndex::added(const CTQ_ThreadTask* task)
{
    Entry& entry = m_tasks[task];
    if (entry.copies++ == 0)
        entry.priority = task->priority();
    ++m_byPriority[entry.priority];
}

void KTQQueueIndex::removed(const CTQ_ThreadTask* task)
{
    const auto it = m_tasks.find(task);
    if (it == m_tasks.end())
        return;
    const auto level = m_byPriority.find(it->second.priority);
    // Emptied levels must go, because uniform() counts the map's entries and highest() reads its
    // last key.
    if (level != m_byPriority.end() && --level->second == 0)
        m_byPriority.erase(level);
    if (--it->second.copies == 0)
        m_tasks.erase(it);
}

void KTQQueueIndex::clear()
{
    m_tasks.clear();
    m_byPriority.clear();
}

int KTQQueueIndex::copies(const CTQ_ThreadTask* task) const
{
    const auto it = m_tasks.find(task);
    return it == m_tasks.end() ? 0 : it->second.copies;
}

std::int32_t KTQQueueIndex::priorityOf(const CTQ_ThreadTask* task) const
{
    const auto it = m_tasks.find(task);
    return it == m_tasks.end() ? -1 : it->second.priority;
}
