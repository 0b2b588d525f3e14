// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The thumbnail pane's list: the pages as a grid that wraps. Dragging selected thumbnails
// carries them (KPageDragData) to a place between two pages, here or in another window of the
// process; while a drag of pages hovers, a line shows where they would go and the list scrolls
// when the pointer nears its top or bottom edge. Pressing on a selected thumbnail starts a drag,
// never a selection box. The view only reports the drop (pagesDropped); what it does with the
// pages is the window's business. Other drops (files) go on to the window. GUI thread.

#include "kpagearranger.h"

#include <QByteArray>
#include <QListView>
#include <QPixmap>

class QTimer;

class KxThumbnailView final : public QListView
{
    Q_OBJECT
public:
    explicit KxThumbnailView(QWidget* parent = nullptr);

    // What a drag from here names as its document (KPageDragData::keyOf); empty when nothing is
    // open: no drag starts and no pages are taken.
    void setDocumentKey(const QByteArray& key);
    QByteArray documentKey() const { return m_documentKey; }
    // Whether pages may be dropped now (the window is not busy).
    void setAcceptsPages(bool accepts) { m_acceptsPages = accepts; }

    // The place between pages (0..row count) that a drop at `pos` (viewport coordinates) takes.
    int dropPositionAt(const QPoint& pos) const;
    // While pages hover: the position the line shows, else -1; and the line in the viewport.
    int dropIndicatorPosition() const { return m_dropPosition; }
    QRect dropIndicatorRect() const;
    // Scrolling on its own while a drag hovers near an edge: -1 up, 1 down, 0 not.
    int autoScrollDirection() const { return m_scrollDirection; }
    // How near the edge (pixels) the pointer makes the list scroll.
    static constexpr int AutoScrollMargin = 28;

signals:
    // Pages from `data` dropped before `position`; the drop has been accepted (move when it came
    // from this document, copy otherwise). Sent after the drop has ended.
    void pagesDropped(const KPageDragData& data, int position);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Ours, from this process, while a document is open; the data is read into `data`.
    bool takesPages(const QMimeData* mime, KPageDragData* data) const;
    void setDropPosition(int position);
    void setScrollDirection(int direction);
    void scrollStep();
    QPixmap dragPixmap(const QVector<int>& pages) const;

    QByteArray m_documentKey;
    bool m_acceptsPages = true;
    int m_dropPosition = -1;
    QPoint m_dragPos;
    int m_scrollDirection = 0;
    QTimer* m_scrollTimer = nullptr;
};
