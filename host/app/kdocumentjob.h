// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// One call on a document on a worker thread of its own (a save, an undo), so the window's event
// loop runs while it works. The call is the document's own and is never cut short (a save stopped
// half-way would leave nothing better than the target as it was: saves stay atomic). The job holds
// a reference to the document while the worker runs, let go of on the GUI thread; the outcome
// arrives queued on the GUI thread as finished(). The destructor waits for a call still running.
// GUI thread.

#include "kcomptr.h"
#include "kpdfhostdocument.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

class KDocumentJob final : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker: true on success, else false with a one-line `error` and `failure`.
    using Work = std::function<bool(KPdfHostDocument* document, QString* error,
                                    KPdfHostDocument::SaveFailure* failure)>;

    explicit KDocumentJob(QObject* parent = nullptr);
    ~KDocumentJob() override;

    // False when a call is running or there is no document.
    bool start(KPdfHostDocument* document, Work work);
    bool isRunning() const { return bool(m_worker); }

    // Of the last call, once finished() has arrived.
    bool succeeded() const { return m_succeeded; }
    QString errorString() const { return m_error; }
    KPdfHostDocument::SaveFailure failure() const { return m_failure; }

signals:
    void finished(bool succeeded);

private:
    void onFinished(bool succeeded, const QString& error, KPdfHostDocument::SaveFailure failure);

    KComPtr<KPdfHostDocument> m_document;
    std::unique_ptr<std::thread> m_worker;
    bool m_succeeded = false;
    QString m_error;
    KPdfHostDocument::SaveFailure m_failure = KPdfHostDocument::SaveFailure::None;
};
