#pragma once

// One save of a document on a worker thread of its own, so the window's event loop runs while
// the file is written and checked. The write is the document's own: atomic, to a temporary file
// beside the target renamed over it, and never cut short (there is no cancel: a save stopped
// half-way would leave nothing better than the target as it was). The job holds a reference to
// the document while the worker runs (let go of on the GUI thread); the outcome arrives queued on
// the GUI thread as finished(). The destructor waits for a save still running. GUI thread.

#include "kcomptr.h"
#include "kpdfhostdocument.h"

#include <QObject>
#include <QString>

#include <memory>
#include <thread>

class KSaveJob final : public QObject
{
    Q_OBJECT
public:
    // Full: a full, compact file at the path (the document then belongs to it). Incremental:
    // the document's update over its own file.
    enum class Kind { Full, Incremental };

    explicit KSaveJob(QObject* parent = nullptr);
    ~KSaveJob() override;

    // False when a save is running or there is no document.
    bool start(KPdfHostDocument* document, const QString& path, Kind kind,
               const KPdfHostDocument::SaveOptions& options);
    bool isRunning() const { return bool(m_worker); }

    // Of the last save, once finished() has arrived.
    bool succeeded() const { return m_saved; }
    QString errorString() const { return m_error; }
    KPdfHostDocument::SaveFailure failure() const { return m_failure; }

signals:
    void finished(bool saved);

private:
    void onFinished(bool saved, const QString& error, KPdfHostDocument::SaveFailure failure);

    KComPtr<KPdfHostDocument> m_document;
    std::unique_ptr<std::thread> m_worker;
    bool m_saved = false;
    QString m_error;
    KPdfHostDocument::SaveFailure m_failure = KPdfHostDocument::SaveFailure::None;
};
