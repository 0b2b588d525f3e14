// SPDX-License-Identifier: MIT
#pragma once

// Asks the command's document for its blank pages on a pool worker. The document reports its
// progress as (percent, 100), which is signalled unchanged; the outcome and the pages come in
// one end signal after every start that returned true.
//
// Threads: setDocument, start, cancelDetection and destruction on the GUI thread; Run and the
// document's callbacks on the worker, where the signals are emitted. The GUI thread never waits
// for the task lock a running detection holds: a start while it runs is refused at once.

#include "tasks/kpdfpageoperataskbase.h"

#include <QVector>

class KPdfDetectEmptyPagesTask final : public KPdfPageOperaTaskBase
{
    Q_OBJECT
public:
    explicit KPdfDetectEmptyPagesTask(QObject* parent = nullptr);
    // Cancels a queued or running detection and waits until it is out of the pool's hands.
    ~KPdfDetectEmptyPagesTask() override;

    // The document the next start works on. A different document while a detection runs asks
    // that one to stop (its end signal still comes); the same document, or none, changes nothing.
    void setDocument(const KHostAccess& host);
    const KHostAccess& document() const { return m_next; }
    // Forgets the document of the next start (GUI thread, after a run).
    void releaseDocument() { m_next = KHostAccess(); }

    // Posts a detection, its cancel state cleared first, so a cancel made while the task waits
    // in the queue holds. False, with no signal to follow, without a document, while a detection
    // is queued or running, or without an application or pool to post to.
    bool start();

    // Stops a queued or running detection: the document's own stop, and the callback's cancel
    // state, which the document also reads.
    void cancelDetection();

    // The pages of the last finished run, as the document reported them.
    QVector<int> result() const;

    std::int32_t Run() override;
    void onProgress(int current, int total) override;

signals:
    void onDetectPageDone(bool ok, const QVector<int>& pages);
    void detectProgressUpdate(int current, int total);
    // Declared for the owner's connection; the detection ends with onDetectPageDone only.
    void onCancled();

private:
    KHostAccess m_next;    // GUI thread; given to the pool at the next start
    QVector<int> m_result; // under the task lock
};
