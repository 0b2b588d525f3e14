// SPDX-License-Identifier: MIT
#pragma once

// What the pool knows of its queued tasks besides their order: how many postings of each task
// wait, and how many wait at each priority, so that taking the next task, and a worker's check
// for a second posting of its task, cost no walk over the queue (a burst of posts queues tens
// of thousands). A task's priority is read once, when it joins the queue.
//
// Kept by the manager, which exists while anything is queued; every call under the pool's
// queue lock, beside the change to the queue it describes.

#include <cstdint>
#include <map>
#include <unordered_map>

class CTQ_ThreadTask;

class KTQQueueIndex final
{
public:
    void added(const CTQ_ThreadTask* task);
    // One posting of `task` left the queue.
    void removed(const CTQ_ThreadTask* task);
    void clear();

    // Postings of `task` in the queue.
    int copies(const CTQ_ThreadTask* task) const;
    // Every queued task has the same priority: the next one is the earliest.
    bool uniform() const { return m_byPriority.size() <= 1; }
    // The highest priority queued; only when something is.
    std::int32_t highest() const { return m_byPriority.rbegin()->first; }
    // The priority `task` was queued with (every posting of it counts with its first one's).
    std::int32_t priorityOf(const CTQ_ThreadTask* task) const;

private:
    struct Entry
    {
        int copies = 0;
        std::int32_t priority = 0;
    };
    std::unordered_map<const CTQ_ThreadTask*, Entry> m_tasks;
    std::map<std::int32_t, std::int64_t> m_byPriority;
};
