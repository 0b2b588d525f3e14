// SPDX-License-Identifier: MIT
#include "kpdfdetectemptypagestask.h"

#include "ikdocument.h"
#include "kcomptr.h"

#include <mutex>

// Runs a blank-page search on a pool worker and reports back through signals. setDocument stores
// the access for the next run, start hands it to the pool, and Run works on the access the pool
// was given, so replacing m_next does not disturb a search already posted.
KPdfDetectEmptyPagesTask::KPdfDetectEmptyPagesTask(QObject* parent) : KPdfPageOperaTaskBase(parent)
{
}

KPdfDetectEmptyPagesTask::~KPdfDetectEmptyPagesTask()
{
    cancelAndWait();
}

void KPdfDetectEmptyPagesTask::setDocument(const KHostAccess& host)
{
    if (!host.document() || host.document() == m_next.document())
        return;
    // host() is the access of the posted run, while m_next is only the one waiting for the next
    // start, so the stop has to go through host().
    if (isRunning())
        if (KComPtr<IKPdfDocument> running = this->host().pdfDocument())
            running->CancelDetectEmptyPages();
    m_next = host;
}

bool KPdfDetectEmptyPagesTask::start()
{
    if (!m_next.document() || isRunning())
        return false;
    return post(m_next, [this] {
        // A cancel of the previous run must not reach this one; one made from now on must.
        reset();
        m_result.clear();
    });
}

void KPdfDetectEmptyPagesTask::cancelDetection()
{
    if (!isRunning())
        return;
    cancelTask();
    if (KComPtr<IKPdfDocument> document = host().pdfDocument())
        document->CancelDetectEmptyPages();
}

QVector<int> KPdfDetectEmptyPagesTask::result() const
{
    std::lock_guard<std::mutex> lock(taskLock());
    return m_result;
}

std::int32_t KPdfDetectEmptyPagesTask::Run()
{
    KComPtr<IKPdfDocument> document = host().pdfDocument();
    QVector<int> pages;
    // E_FAIL stays in place when there is no document, so the signal below then carries false and
    // an empty list.
    HRESULT status = E_FAIL;
    if (document)
        runHostCall([&] {
            status = document->DetectEmptyPages(&pages, callback());
            m_result = pages;
            return status;
        });
    // Only exactly 0 is success; without a document the owner still hears the run ended.
    emit onDetectPageDone(status == S_OK, pages);
    return 0;
}

void KPdfDetectEmptyPagesTask::onProgress(int current, int total)
{
    emit detectProgressUpdate(current, total);
}
