// SPDX-License-Identifier: MIT
#pragma once

// Deletes the pages a request names from the command's document on a pool worker, turns the
// document's progress into rising percents and reports one outcome. Made without a Qt parent by
// its owner (the delete dialog, the blank-page deletion), which keeps it until the end signal.
//
// Threads: setDocument, start, pause, resume, cancelTask and destruction on the GUI thread;
// Run and the document's callbacks on the worker, where the signals are emitted.

#include "tasks/kpdfpageoperataskbase.h"

#include "kpdfpagesoperaparam.h"

class KxPdfDeletePagesTask final : public KPdfPageOperaTaskBase
{
    Q_OBJECT
public:
    KxPdfDeletePagesTask();
    // Cancels a queued or running deletion and waits until it is out of the pool's hands.
    ~KxPdfDeletePagesTask() override;

    // The application and document the next start works on. A different document while a
    // deletion runs cancels that deletion (its end signal still comes); the same document, or
    // none, changes nothing.
    void setDocument(const KHostAccess& host);
    const KHostAccess& document() const { return m_next; }

    // Posts a deletion of `request`'s pages (zero-based, range or list form), the pause and
    // cancel state cleared first, so a pause or a cancel made while the task waits in the queue
    // holds. False, with no signal to follow, when nothing was posted: no document, an empty
    // selection, a deletion still queued or running (the new request is not kept), or no
    // application or pool to post to.
    bool start(const KPdfPagesOperaParam& request);

    // The request of the last start that posted. Never waits for a running deletion.
    const KPdfPagesOperaParam& request() const { return m_lastRequest; }

    std::int32_t Run() override;

signals:
    // Exactly one of the two end signals follows every start that returned true.
    void onDeletePageDone(bool ok);
    void onCancled();
    void deleteProgressUpdate(int percent);

protected:
    void progressPercent(int percent) override;

private:
    KHostAccess m_next;                // GUI thread; given to the pool at the next start
    KPdfPagesOperaParam m_request;     // the worker's copy, under the task lock
    KPdfPagesOperaParam m_lastRequest; // GUI thread
};
