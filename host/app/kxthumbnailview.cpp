// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kxthumbnailview.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace {
// Lets pages be dragged out of the grid and dropped between its items. startDrag() packs the
// selected rows with the process id and the document key; the drag handlers check such a payload
// with takesPages() and turn the pointer into an insertion index with dropPositionAt(). That index
// stays in m_dropPosition, from which paintEvent() draws the line, while m_dragPos and
// m_scrollDirection steer the timer that scrolls near an edge. Leaving and dropping both stop the
// timer and put the index back to -1.
constexpr int ScrollIntervalMs = 30;
// In device-independent pixels; dragPixmap() multiplies it by the thumbnail's pixel ratio.
constexpr int DragPixmapWidth = 64;
} // namespace

KxThumbnailView::KxThumbnailView(QWidget* parent) : QListView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false); // ours is drawn between items, not on them
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setInterval(ScrollIntervalMs);
    connect(m_scrollTimer, &QTimer::timeout, this, &KxThumbnailView::scrollStep);
}

void KxThumbnailView::setDocumentKey(const QByteArray& key)
{
    m_documentKey = key;
}

// Before the thumbnail under the pointer when it is on its left half, after it on the right;
// in the spacing between two thumbnails, the nearest one on the row decides.
int KxThumbnailView::dropPositionAt(const QPoint& pos) const
{
    // Without a model the count is 0, the same as for an empty list, and the only place is 0.
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    if (count == 0)
        return 0;
    // Limits how far the searches below reach; 32 by 32 stands in when no grid size is set.
    const QSize step = gridSize().isValid() ? gridSize() : QSize(32, 32);
    const QRect last = visualRect(model()->index(count - 1, 0, rootIndex()));
    // Below the last thumbnail, or to the right of it on its own row, means the end: with 5 pages,
    // position 5.
    if (pos.y() > last.bottom() || (pos.y() >= last.top() && pos.x() > last.right()))
        return count;
    // Probes outwards every 4 pixels, left before right, up to one grid width, so the first hit is
    // the nearest thumbnail to within a step.
    for (int dx = 0; dx <= step.width(); dx += 4) {
        for (int sign : {-1, 1}) {
            const QModelIndex index = indexAt(pos + QPoint(sign * dx, 0));
            if (!index.isValid())
                continue;
            const QRect rect = visualRect(index);
            // For row 3 covering x 100 to 199 the centre is 149: x = 149 gives position 3, x = 150
            // gives 4.
            return index.row() + (pos.x() > rect.center().x() ? 1 : 0);
        }
    }
    // Above the first row or in a gap between rows: the row below the point, from its start.
    for (int dy = 0; dy <= step.height(); dy += 4) {
        const QModelIndex index = indexAt(QPoint(pos.x(), pos.y() + dy));
        if (index.isValid())
            return index.row();
    }
    // Nothing lies within one grid step, so only the side of the first row is left to decide
    // between start and end.
    return pos.y() < visualRect(model()->index(0, 0, rootIndex())).top() ? 0 : count;
}

QRect KxThumbnailView::dropIndicatorRect() const
{
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    // A null rectangle means no line: no pages hover, or the list is empty and has no item to
    // place the line by.
    if (m_dropPosition < 0 || count == 0)
        return QRect();
    // Position count has no item after it, so the line goes behind the last one instead of in
    // front of its own.
    const bool atEnd = m_dropPosition >= count;
    const QRect item =
        visualRect(model()->index(atEnd ? count - 1 : m_dropPosition, 0, rootIndex()));
    const int x = atEnd ? item.right() + 1 : item.left() - 1;
    // Three pixels wide around x: an item starting at 100 gives x = 99 and a line covering 98 to
    // 100.
    return QRect(x - 1, item.top(), 3, item.height());
}

void KxThumbnailView::startDrag(Qt::DropActions)
{
    if (m_documentKey.isEmpty())
        return;
    KPageDragData data;
    data.process = QCoreApplication::applicationPid();
    data.document = m_documentKey;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected)
        data.pages << index.row();
    data.pages = KPageArranger::normalized(data.pages);
    // dragPixmap() reads the first page of the list, so an empty one must not get that far.
    if (data.pages.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data.toMimeData());
    drag->setPixmap(dragPixmap(data.pages));
    // Blocks in a nested event loop until the drag ends. The result is ignored on purpose of
    // control flow: unlike the base class, this override removes no rows after a move, and the
    // receiver of pagesDropped() arranges the pages.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// The first page's thumbnail, small, with the number of pages dragged when there are more.
QPixmap KxThumbnailView::dragPixmap(const QVector<int>& pages) const
{
    const QPixmap thumbnail =
        model()->index(pages.first(), 0, rootIndex()).data(Qt::DecorationRole).value<QPixmap>();
    if (thumbnail.isNull())
        return QPixmap();
    const qreal ratio = thumbnail.devicePixelRatio();
    // Scaling counts real pixels: at a ratio of 2 the image becomes 128 wide, and setting the
    // ratio on it afterwards makes it show as 64.
    QPixmap pixmap =
        thumbnail.scaledToWidth(int(DragPixmapWidth * ratio), Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    if (pages.size() > 1) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QString count = QString::number(pages.size());
        QFont font = this->font();
        font.setBold(true);
        painter.setFont(font);
        const int h = painter.fontMetrics().height() + 4;
        // At least as wide as it is high, so a short number sits in a circle: with h = 20, a text
        // 8 wide gives 20 and one 24 wide gives 34.
        const QRect badge(0, 0, std::max(h, painter.fontMetrics().horizontalAdvance(count) + 10),
                          h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(badge, h / 2.0, h / 2.0);
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(badge, Qt::AlignCenter, count);
    }
    return pixmap;
}

bool KxThumbnailView::takesPages(const QMimeData* mime, KPageDragData* data) const
{
    // Returns before `data` is written, so callers may read it only after a true result.
    if (m_documentKey.isEmpty() || !m_acceptsPages)
        return false;
    *data = KPageDragData::fromMimeData(mime);
    // Another window of this process passes; a second running instance has a different process id
    // and is refused.
    return data->isValid() && data->process == QCoreApplication::applicationPid();
}

void KxThumbnailView::dragEnterEvent(QDragEnterEvent* event)
{
    KPageDragData data;
    if (!takesPages(event->mimeData(), &data)) {
        event->ignore(); // a file goes on to the window
        return;
    }
    // Within one document the pages move, between documents they are copied. Plain accept() keeps
    // this choice, whereas acceptProposedAction() would put the proposed action back.
    event->setDropAction(data.document == m_documentKey ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    m_dragPos = event->pos();
    setDropPosition(dropPositionAt(m_dragPos));
}

void KxThumbnailView::dragMoveEvent(QDragMoveEvent* event)
{
    KPageDragData data;
    if (!takesPages(event->mimeData(), &data)) {
        event->ignore();
        return;
    }
    event->setDropAction(data.document == m_documentKey ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    m_dragPos = event->pos();
    setDropPosition(dropPositionAt(m_dragPos));
    const int y = m_dragPos.y();
    // With a viewport 400 high and the margin of 28, y below 28 scrolls up, y above 372 scrolls
    // down, and 28 to 372 stops it.
    setScrollDirection(y < AutoScrollMargin                          ? -1
                       : y > viewport()->height() - AutoScrollMargin ? 1
                                                                     : 0);
}

void KxThumbnailView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setScrollDirection(0);
    setDropPosition(-1);
    event->accept();
}

void KxThumbnailView::dropEvent(QDropEvent* event)
{
    // No leave event follows a drop, so the scrolling and the line have to be ended here, on the
    // refused path too.
    setScrollDirection(0);
    KPageDragData data;
    if (!takesPages(event->mimeData(), &data)) {
        setDropPosition(-1);
        event->ignore();
        return;
    }
    // Worked out now and copied into the queued call with the data, since the event no longer
    // exists when that call runs.
    const int position = dropPositionAt(event->pos());
    setDropPosition(-1);
    event->setDropAction(data.document == m_documentKey ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    // The drag's own event loop is still running: the pages are arranged once it has ended.
    QMetaObject::invokeMethod(
        this, [this, data, position] { emit pagesDropped(data, position); }, Qt::QueuedConnection);
}

void KxThumbnailView::paintEvent(QPaintEvent* event)
{
    // The items are painted first so that the line lies on top of them.
    QListView::paintEvent(event);
    const QRect line = dropIndicatorRect();
    if (line.isNull())
        return;
    QPainter painter(viewport());
    painter.fillRect(line, palette().color(QPalette::Highlight));
}

void KxThumbnailView::setDropPosition(int position)
{
    if (position == m_dropPosition)
        return;
    // Has to be taken before m_dropPosition changes, or the old line would not be repainted away.
    const QRect before = dropIndicatorRect();
    m_dropPosition = position;
    viewport()->update(before.adjusted(-2, -2, 2, 2));
    viewport()->update(dropIndicatorRect().adjusted(-2, -2, 2, 2));
}

void KxThumbnailView::setScrollDirection(int direction)
{
    // Also keeps the timer running undisturbed: restarting it on each drag move would put off the
    // next step while the pointer moves.
    if (direction == m_scrollDirection)
        return;
    m_scrollDirection = direction;
    if (direction)
        m_scrollTimer->start();
    else
        m_scrollTimer->stop();
}

// Faster the nearer the pointer is to the edge.
void KxThumbnailView::scrollStep()
{
    QScrollBar* bar = verticalScrollBar();
    const int depth = m_scrollDirection < 0
                          ? AutoScrollMargin - m_dragPos.y()
                          : m_dragPos.y() - (viewport()->height() - AutoScrollMargin);
    // Depth into the margin, doubled: y = 8 at the top gives 28 - 8 = 20, so 40 pixels a step. The
    // clamp keeps a step between 2 and 56, even with the pointer past the edge.
    const int pixels = std::clamp(depth, 1, AutoScrollMargin) * 2;
    const int before = bar->value();
    bar->setValue(before + m_scrollDirection * pixels);
    // The bar is at its end. Going back to 0 stops the timer, and a later drag move in the margin
    // can start it again.
    if (bar->value() == before) {
        setScrollDirection(0);
        return;
    }
    // The pages moved under a pointer that may be still, so no drag event would update the line.
    setDropPosition(dropPositionAt(m_dragPos));
}
