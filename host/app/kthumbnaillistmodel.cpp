// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kthumbnaillistmodel.h"

#include "kpagerenderqueue.h"

#include <QBrush>
#include <QPainter>

#include <algorithm>

namespace {
// About 64 MiB of thumbnails: some 700 pages at the default size.
constexpr int DefaultCacheKiB = 64 * 1024;
} // namespace

KThumbnailListModel::KThumbnailListModel(QObject* parent) : QAbstractListModel(parent)
{
    // The limit is in KiB because onPageRendered() counts each pixmap's cost in KiB.
    m_cache.setMaxCost(DefaultCacheKiB);
}

KThumbnailListModel::~KThumbnailListModel() = default;

void KThumbnailListModel::setPages(int pageCount, KPageRenderQueue* queue)
{
    beginResetModel();
    // A result carries only a page number, so one from the former queue would be taken for a page
    // of the new document.
    disconnect(m_renderedConnection);
    disconnect(m_failedConnection);
    m_pageCount = std::max(0, pageCount);
    m_queue = queue;
    m_cache.clear();
    m_failed.clear();
    m_highlights.clear();
    m_cut.clear();
    if (queue) {
        m_renderedConnection = connect(queue, &KPageRenderQueue::pageRendered, this,
                                       &KThumbnailListModel::onPageRendered);
        m_failedConnection = connect(queue, &KPageRenderQueue::pageFailed, this,
                                     [this](int page, const QString&) { onPageFailed(page); });
    }
    endResetModel();
}

void KThumbnailListModel::setHighlights(const QHash<int, double>& pages)
{
    // Starts from the old marks, so pages that lose theirs are repainted too: going from {2, 5} to
    // {5, 9} signals 2, 5 and 9.
    QSet<int> touched;
    for (auto it = m_highlights.constBegin(); it != m_highlights.constEnd(); ++it)
        touched.insert(it.key());
    m_highlights.clear();
    for (auto it = pages.constBegin(); it != pages.constEnd(); ++it) {
        if (it.key() >= 0 && it.key() < m_pageCount) {
            m_highlights.insert(it.key(), it.value());
            touched.insert(it.key());
        }
    }
    for (int page : qAsConst(touched)) {
        const QModelIndex i = index(page);
        emit dataChanged(i, i, {Qt::BackgroundRole, Qt::ToolTipRole, HighlightedRole, ScoreRole});
    }
}

void KThumbnailListModel::setCutPages(const QSet<int>& pages)
{
    QSet<int> touched = m_cut;
    m_cut.clear();
    for (int page : pages) {
        if (page >= 0 && page < m_pageCount) {
            m_cut.insert(page);
            touched.insert(page);
        }
    }
    // One signal for the span: a cut may mark every page.
    if (!touched.isEmpty()) {
        // The span runs over old and new cuts alike: moving the cut from page 3 to page 10 signals
        // rows 3 to 10.
        const auto [low, high] = std::minmax_element(touched.begin(), touched.end());
        emit dataChanged(index(*low), index(*high), {Qt::DecorationRole, Qt::ToolTipRole, CutRole});
    }
}

void KThumbnailListModel::setThumbnailSize(const QSize& size)
{
    if (size == m_thumbnailSize || size.isEmpty())
        return;
    m_thumbnailSize = size;
    // Both placeholders are drawn for one size and ratio; dropping them makes placeholder() draw
    // them anew on next use.
    m_placeholder = QPixmap();
    m_brokenPlaceholder = QPixmap();
}

void KThumbnailListModel::setDevicePixelRatio(qreal ratio)
{
    m_ratio = ratio > 0 ? ratio : 1.0;
    m_placeholder = QPixmap();
    m_brokenPlaceholder = QPixmap();
}

int KThumbnailListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_pageCount;
}

QVariant KThumbnailListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_pageCount)
        return QVariant();
    const int page = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return QString::number(page + 1);
    case Qt::ToolTipRole: {
        const auto mark = m_highlights.constFind(page);
        // A page marked without a score falls through to the cut or plain text; a score takes
        // precedence over the cut.
        if (mark != m_highlights.constEnd() && *mark >= 0)
            return tr("Page %1, blank score: %2 ppm").arg(page + 1).arg(*mark, 0, 'f', 1);
        if (m_cut.contains(page))
            return tr("Page %1 (cut)").arg(page + 1);
        return tr("Page %1").arg(page + 1);
    }
    case Qt::BackgroundRole:
        if (m_highlights.contains(page))
            return QBrush(QColor(0xff, 0xd5, 0x4f, 0xb0));
        return QVariant();
    case HighlightedRole:
        return m_highlights.contains(page);
    case ScoreRole: {
        const auto mark = m_highlights.constFind(page);
        return mark != m_highlights.constEnd() && *mark >= 0 ? QVariant(*mark) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter | Qt::AlignTop);
    case PageIndexRole:
        return page;
    case ThumbnailReadyRole:
        // contains() leaves the cache's order of use alone, whereas object() below counts as a use
        // and keeps painted pages from being evicted first.
        return m_cache.contains(page);
    case CutRole:
        return m_cut.contains(page);
    case Qt::DecorationRole: {
        if (const QPixmap* pixmap = m_cache.object(page))
            return m_cut.contains(page) ? faded(*pixmap) : *pixmap;
        // A failed page is not requested again until setPages() clears m_failed; otherwise every
        // repaint would queue it once more.
        if (m_failed.contains(page))
            return placeholder(true);
        // This is also how a thumbnail evicted from the cache comes back: the next paint misses it
        // and asks again.
        if (m_queue)
            m_queue->request(page);
        return placeholder(false);
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags KThumbnailListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                           : Qt::NoItemFlags;
}

void KThumbnailListModel::onPageRendered(int page, const QImage& image)
{
    if (page < 0 || page >= m_pageCount)
        return;
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    {
        // A hairline edge, so white pages stand out from the pane.
        QPainter p(pixmap);
        // Drawn before the pixel ratio is set, while painter units are still device pixels. With a
        // ratio of 2 already set, the right and bottom edges would fall outside the pixmap.
        p.setPen(QColor(0xa0, 0xa0, 0xa0));
        p.drawRect(pixmap->rect().adjusted(0, 0, -1, -1));
    }
    pixmap->setDevicePixelRatio(m_ratio);
    // Four bytes a pixel, in KiB: 120 x 160 costs 75. The product is taken in 64 bits so that it
    // can't overflow, and a tiny image still costs 1.
    const int cost = std::max(1, int(qint64(image.width()) * image.height() * 4 / 1024));
    // The cache owns the pixmap from here on and may delete it at once if it costs more than the
    // limit, so the pointer is not used again.
    m_cache.insert(page, pixmap, cost);
    const QModelIndex i = index(page);
    emit dataChanged(i, i, {Qt::DecorationRole, ThumbnailReadyRole});
    emit thumbnailReady(page);
}

void KThumbnailListModel::onPageFailed(int page)
{
    if (page < 0 || page >= m_pageCount)
        return;
    // The repaint signalled below makes data() answer the crossed-out page instead of the blank
    // one.
    m_failed.insert(page);
    const QModelIndex i = index(page);
    emit dataChanged(i, i, {Qt::DecorationRole});
}

// A cut page: its thumbnail at a third of its strength (only painted items are asked for).
QPixmap KThumbnailListModel::faded(const QPixmap& pixmap)
{
    QPixmap out(pixmap.size());
    // size() is in device pixels; with the same ratio on both pixmaps, the copy drawn at (0, 0)
    // fills the new one exactly.
    out.setDevicePixelRatio(pixmap.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setOpacity(0.35);
    p.drawPixmap(0, 0, pixmap);
    return out;
}

// One shared blank page (or crossed-out page) of the default portrait shape, until the real
// thumbnail arrives.
QPixmap KThumbnailListModel::placeholder(bool broken) const
{
    // A reference to the mutable member, so the assignment at the end fills the cache from this
    // const method.
    QPixmap& cached = broken ? m_brokenPlaceholder : m_placeholder;
    if (!cached.isNull())
        return cached;
    const int h = m_thumbnailSize.height();
    // The width follows A4 proportions but stays within the box: for 120 x 160 it is 160 * 210 /
    // 297 = 113.
    const int w = std::min(m_thumbnailSize.width(), h * 210 / 297);
    // Allocated in device pixels, then drawn in device-independent ones: 113 x 160 at ratio 2 is a
    // pixmap of 226 x 320.
    QPixmap pixmap(QSize(w, h) * m_ratio);
    pixmap.setDevicePixelRatio(m_ratio);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setPen(QColor(0xc8, 0xc8, 0xc8));
    p.drawRect(QRect(0, 0, w - 1, h - 1));
    if (broken) {
        p.setPen(QPen(QColor(0xc0, 0x40, 0x40), 2));
        // The cross spans a centred square about half the page's width: at 113 x 160 its first
        // stroke runs from (28, 52) to (84, 108).
        p.drawLine(QPoint(w / 4, h / 2 - w / 4), QPoint(3 * w / 4, h / 2 + w / 4));
        p.drawLine(QPoint(3 * w / 4, h / 2 - w / 4), QPoint(w / 4, h / 2 + w / 4));
    }
    p.end();
    cached = pixmap;
    return cached;
}
