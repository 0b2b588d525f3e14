// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// One merge of PDF files into a document, on a worker thread of its own (one undo step). The
// merge panel and `folio run merge` both start theirs here. Progress and the end arrive queued
// on the GUI thread; the document's pages are final (and its signals sent) when finished()
// arrives. The job holds a reference to the document while the worker runs; cancel() is read
// between pages. The destructor cancels a merge still running and waits for it. GUI thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

class KPdfHostDocument;

class KMergeJob final : public QObject
{
    Q_OBJECT
public:
    explicit KMergeJob(QObject* parent = nullptr);
    ~KMergeJob() override;

    // Merges `paths` after page `afterPage` (0: in front). False when a merge is running.
    bool start(KPdfHostDocument* document, const QStringList& paths, int afterPage);
    bool isRunning() const { return bool(m_worker); }
    void cancel();
    // Cancels a merge still running and waits for its end; finished() is not sent then.
    void stop();

    // The panel's words for a merge that did not succeed (`result` from finished()).
    static QString failureText(long result, bool canceled);

signals:
    void progress(int done, int total);
    void finished(long result, bool canceled);

private:
    class Callback;
    void onFinished(long result);

    std::unique_ptr<Callback> m_callback;
    std::unique_ptr<std::thread> m_worker;
};
