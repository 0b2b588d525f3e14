// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Where pages land when the window arranges them by hand, and what a drag of thumbnails carries.
// Page numbers are zero-based; page lists are ascending and distinct (normalized() makes them
// so). Pure functions, any thread.

#include <QByteArray>
#include <QString>
#include <QVector>

class QMimeData;

namespace KPageArranger {

QVector<int> normalized(QVector<int> pages);

// Where the block of `pages` ends up when it moves before index `position` (0..count, in the
// numbering before the move): its new indices.
QVector<int> movedTo(const QVector<int>& pages, int position);
// Whether that move leaves every page where it is.
bool isNoMove(const QVector<int>& pages, int position);
// The `position` that moves `pages` one place up (step -1: before the page above the first) or
// down (step +1: after the page below the last); -1 when they are at that end already.
int stepPosition(const QVector<int>& pages, int step, int count);
// The copies' indices after each of `pages` is duplicated right after itself.
QVector<int> duplicatesOf(const QVector<int>& pages);
// `count` pages from `position` on.
QVector<int> block(int position, int count);

} // namespace KPageArranger

// Thumbnails dragged from a window: which process and document they come from, and the pages.
// A drop in the same document moves them; in another document of the same process it copies.
struct KPageDragData
{
    static const char* mimeType(); // "application/x-folio-pages"

    qint64 process = 0;
    QByteArray document; // the source window's document key
    QVector<int> pages;

    bool isValid() const { return process != 0 && !document.isEmpty() && !pages.isEmpty(); }
    // The key of a document open in this process now: its address and the serial number the
    // window gave it when it opened it (an address may be reused by a later document).
    static QByteArray keyOf(const void* document, quint64 serial);
    QMimeData* toMimeData() const;                            // the caller owns it
    static KPageDragData fromMimeData(const QMimeData* mime); // invalid when it is not ours
};
