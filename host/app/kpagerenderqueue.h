// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Draws pages of one PDF file or one state of a document on worker threads, newest request
// first. Each worker opens its own KPdfPageRenderer (its own instance of the state's bytes and
// MuPDF context), so drawing never waits for the GUI or for the host document. The state is
// asked for when the first page is requested: a queue nothing asks of costs nothing.
//
// Requests come from the GUI thread; results come back to it as queued calls, emitted as
// pageRendered (or pageDrawn for a request of a given size) / pageFailed on the GUI thread. Beyond
// `capacity` waiting requests the oldest are dropped: when the user scrolls quickly, only what was
// painted last is drawn, and a dropped page is simply requested again when it is painted again.
// Destroying the queue stops and joins the workers; results not yet delivered are discarded with
// it. A worker may be in the middle of a page or of parsing (or freeing) a large state: retire()
// stops the queue without waiting, and the queue deletes itself once its last worker has ended.

#include "kpdfstatesnapshot.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

class QWidget;

class KPageRenderQueue final : public QObject
{
    Q_OBJECT
public:
    // Pages are drawn to fit `box` (pixels), keeping their shape. `password` opens an
    // encrypted file (held in memory only, like the document's).
    KPageRenderQueue(const QString& path, const QSize& box, int workers, int capacity,
                     QObject* parent = nullptr, const QByteArray& password = QByteArray());
    // Where a state comes from, called on a worker: null with `busy` set when it cannot be had
    // yet (asked again a little later), null without it when it cannot be had at all.
    using Source = std::function<KPdfStateSnapshotPtr(bool* busy)>;
    KPageRenderQueue(Source source, const QSize& box, int workers, int capacity,
                     QObject* parent = nullptr);
    ~KPageRenderQueue() override;

    QString filePath() const { return m_path; }
    QSize box() const { return m_box; }
    int workerCount() const { return int(m_threads.size()); }

    // Queues `page` unless it is waiting, being drawn or drawn but not yet delivered.
    void request(int page);
    bool isPending(int page) const;
    // The same for `page` drawn with its longer side `maxSide` pixels (1..8192) instead of to
    // fit the box, as RGB32, delivered by pageDrawn. Each size of a page is a request of its own.
    void request(int page, int maxSide);
    bool isPending(int page, int maxSide) const;
    // Drops every waiting request (pages being drawn still arrive).
    void clear();
    // While suspended the workers take no new request (pages being drawn still arrive);
    // requests keep queueing, newest first, within the capacity.
    void setSuspended(bool suspended);
    bool isSuspended() const;
    // Suspended while `widget` is not visible: a window never shown (folio run) draws nothing,
    // and what it asked for is drawn once it shows.
    void followVisibility(QWidget* widget);

    // Requests accepted since creation (tests: only visible pages are asked for).
    int requestedCount() const;

    // Stops the workers without waiting for them: nothing more is drawn or delivered, and the
    // queue deletes itself (deleteLater) once every worker has ended. Deleting it before then
    // waits for them as usual.
    void retire();
    bool isRetired() const;

signals:
    void pageRendered(int page, const QImage& image);
    void pageDrawn(int page, int maxSide, const QImage& image);
    void pageFailed(int page, const QString& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start(int workers);
    void work();
    void workerEnded();
    // The state, asked for once for all workers; null when stopping or when there is none.
    KPdfStateSnapshotPtr state();
    void deliver(int page, int maxSide, const QImage& image, const QString& error);
    struct Request
    {
        int page;
        int maxSide; // 0: to fit m_box
    };
    static long long keyOf(int page, int maxSide) { return (long long)page << 16 | maxSide; }

    const QString m_path;
    const Source m_source;
    QPointer<QWidget> m_followed;
    const QSize m_box;
    const int m_capacity;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Request> m_queue;             // front = newest
    std::unordered_set<long long> m_pending; // keyOf(): waiting, drawing or on its way to the GUI
    int m_requested = 0;
    bool m_stop = false;
    bool m_suspended = false;
    bool m_retired = false;
    int m_running = 0;      // workers that have not ended
    std::mutex m_stateLock; // held by the worker asking the source
    bool m_stateAsked = false;
    KPdfStateSnapshotPtr m_state;
    std::vector<std::thread> m_threads;
};
