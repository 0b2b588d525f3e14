// SPDX-License-Identifier: MIT
#include "kpdfinsertpagestask.h"

#include "ikdocument.h"

KPdfInsertPagesTask::KPdfInsertPagesTask(QObject* parent) : KPdfPageOperaTaskBase(parent) {}

KPdfInsertPagesTask::~KPdfInsertPagesTask()
{
    // Run reads the request and signals through this object: no run may outlive it.
    cancelAndWait();
}

void KPdfInsertPagesTask::setDocument(const KHostAccess& host)
{
    if (!host.document() || host.document() == m_next.document())
        return;
    if (isRunning() && host.document() != this->host().document())
        cancelTask();
    m_next = host;
}

bool KPdfInsertPagesTask::setRequest(const KPdfInsertPagesRequest& request)
{
    // The task lock is held for the whole host call: the GUI does not wait for it.
    if (isRunning())
        return false;
    resetPercent();
    {
        std::lock_guard<std::mutex> lock(taskLock());
        m_request = request;
    }
    return start();
}

bool KPdfInsertPagesTask::start()
{
    if (isRunning() || !m_next.document())
        return false;
    reset();
    return post(m_next);
}

KPdfInsertPagesRequest KPdfInsertPagesTask::request() const
{
    std::lock_guard<std::mutex> lock(taskLock());
    return m_request;
}

void KPdfInsertPagesTask::setClipboardFile(const QString& path)
{
    std::lock_guard<std::mutex> lock(taskLock());
    m_clipboardFlag = !path.isEmpty();
    m_clipboardPath = path;
}

std::int32_t KPdfInsertPagesTask::Run()
{
    IKDocument* document = host().document();
    if (!document)
        return 2;
    bool clipboardFlag = false;
    QString clipboardPath;
    // The host reads the stored request under the task lock, which runHostCall holds.
    const Outcome outcome = runHostCall([&]() -> HRESULT {
        clipboardFlag = m_clipboardFlag;
        clipboardPath = m_clipboardPath;
        m_clipboardFlag = false;
        if (m_request.param.range.isEmpty())
            return E_INVALIDARG;
        return document->InsertBlankPages(&m_request, callback());
    });
    // Signalled before the running flag clears (Finish): the owner cannot delete the task under
    // the emission.
    switch (outcome) {
    case Outcome::Succeeded:
        emit onInsertPageDone(true);
        if (clipboardFlag)
            emit newClipBoardFileFinish(clipboardPath);
        break;
    case Outcome::Cancelled:
        emit onCancled();
        break;
    case Outcome::Failed:
        emit onInsertPageDone(false);
        break;
    }
    return 3;
}

void KPdfInsertPagesTask::progressPercent(int percent)
{
    emit progressUpdate(percent);
}
