/*
 * Runs one save at a time on its own thread. start() resets the last outcome and launches the
 * worker; the worker posts its result back to the job's thread, where onFinished() joins it,
 * stores the outcome and emits finished(). A set m_worker is what marks a save as running.
 */
#include "ksavejob.h"

#include <QMetaObject>

KSaveJob::KSaveJob(QObject* parent) : QObject(parent) {}

KSaveJob::~KSaveJob()
{
    if (m_worker)
        m_worker->join();
}

bool KSaveJob::start(KPdfHostDocument* document, const QString& path, Kind kind,
                     const KPdfHostDocument::SaveOptions& options)
{
    if (m_worker || !document)
        return false;
    m_saved = false;
    m_error.clear();
    m_failure = KPdfHostDocument::SaveFailure::None;
    // Held for the worker's whole run: the owner may drop its own reference meanwhile.
    m_document = KComPtr<KPdfHostDocument>(document);
    m_worker = std::make_unique<std::thread>([this, document, path, kind, options] {
        QString error;
        KPdfHostDocument::SaveFailure failure = KPdfHostDocument::SaveFailure::None;
        const bool saved = kind == Kind::Full
                               ? document->saveAs(path, true, options, &error, &failure)
                               : document->save(options, &error, &failure);
        QMetaObject::invokeMethod(
            this, [this, saved, error, failure] { onFinished(saved, error, failure); },
            Qt::QueuedConnection);
    });
    return true;
}

void KSaveJob::onFinished(bool saved, const QString& error, KPdfHostDocument::SaveFailure failure)
{
    if (!m_worker)
        return;
    // Posting this call was the worker's last act, so the join is brief. m_worker is reset before
    // the signal, so a slot may call start() again.
    m_worker->join();
    m_worker.reset();
    m_document.reset();
    m_saved = saved;
    m_error = error;
    m_failure = failure;
    emit finished(saved);
}
