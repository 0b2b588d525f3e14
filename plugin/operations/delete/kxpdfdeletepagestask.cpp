// SPDX-License-Identifier: MIT
#include "kxpdfdeletepagestask.h"

#include "ikdocument.h"

#include <mutex>

// The worker reads m_request and host() only between Prepare and Finish; both are written only
// while the task is idle, m_request under the task lock.

KxPdfDeletePagesTask::KxPdfDeletePagesTask() : KPdfPageOperaTaskBase(nullptr) {}

KxPdfDeletePagesTask::~KxPdfDeletePagesTask()
{
    cancelAndWait();
}

void KxPdfDeletePagesTask::setDocument(const KHostAccess& host)
{
    IKDocument* document = host.document();
    if (!document || document == m_next.document())
        return;
    if (isRunning())
        cancelTask();
    m_next = host;
}

bool KxPdfDeletePagesTask::start(const KPdfPagesOperaParam& request)
{
    if (!m_next.document() || request.range.isEmpty() || isRunning())
        return false;
    const bool posted = post(m_next, [this, &request] {
        resetPercent();
        m_request = request;
        // Here rather than in Run: a pause or cancel made while queued must hold.
        reset();
    });
    if (posted)
        m_lastRequest = request;
    return posted;
}

std::int32_t KxPdfDeletePagesTask::Run()
{
    IKDocument* document = host().document();
    {
        std::lock_guard<std::mutex> lock(taskLock());
        if (!document || m_request.range.isEmpty())
            return 0;
    }
    switch (runHostCall([&] { return document->DeletePages(&m_request, callback()); })) {
    case Outcome::Succeeded:
        emit onDeletePageDone(true);
        break;
    case Outcome::Cancelled:
        emit onCancled();
        break;
    case Outcome::Failed:
        emit onDeletePageDone(false);
        break;
    }
    return 0;
}

void KxPdfDeletePagesTask::progressPercent(int percent)
{
    emit deleteProgressUpdate(percent);
}
