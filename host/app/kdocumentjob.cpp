// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kdocumentjob.h"

#include <QMetaObject>

// Carries one document call to a thread and its outcome back: start() launches the worker, which
// posts a queued onFinished(), and that joins the thread before storing the result. A non-null
// m_worker means busy until then.
KDocumentJob::KDocumentJob(QObject* parent) : QObject(parent) {}

KDocumentJob::~KDocumentJob()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    if (m_worker)
        m_worker->join();
}

bool KDocumentJob::start(KPdfHostDocument* document, Work work)
{
    if (m_worker || !document || !work)
        return false;
    m_succeeded = false;
    m_error.clear();
    m_failure = KPdfHostDocument::SaveFailure::None;
    // Held for the worker's whole run: the owner may drop its own reference meanwhile.
    m_document = KComPtr<KPdfHostDocument>(document);
    m_worker = std::make_unique<std::thread>([this, document, work = std::move(work)] {
        QString error;
        KPdfHostDocument::SaveFailure failure = KPdfHostDocument::SaveFailure::None;
        const bool succeeded = work(document, &error, &failure);
        QMetaObject::invokeMethod(
            this, [this, succeeded, error, failure] { onFinished(succeeded, error, failure); },
            Qt::QueuedConnection);
    });
    return true;
}

void KDocumentJob::onFinished(bool succeeded, const QString& error,
                              KPdfHostDocument::SaveFailure failure)
{
    if (!m_worker)
        return;
    m_worker->join();
    m_worker.reset();
    m_document.reset();
    m_succeeded = succeeded;
    m_error = error;
    m_failure = failure;
    // Emitted last, with m_worker already empty and the result stored, so a connected slot can
    // read the outcome or call start() again.
    emit finished(succeeded);
}
