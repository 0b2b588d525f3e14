// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpageview.h"

#include "kpagerenderqueue.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariant>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// Invariant: m_widths, m_heights and m_tops describe m_sizes at m_zoom; m_tops has one entry more
// than there are pages (the content's height). Cached images belong to the queue's state.

namespace {

// Pixels per point at 100 %.
constexpr qreal PixelsPerPoint = 96.0 / 72.0;
// Scroll bars count in int; a taller content is counted in units of several pixels.
constexpr qint64 MaxScrollRange = 1 << 30;
// A page is drawn at most this large (device pixels) and scaled up beyond.
constexpr double MaxPagePixels = 16.0 * 1024 * 1024;
// Pixels moved by one arrow key or scroll bar step; vertically it is divided by the scroll unit.
constexpr int LineStep = 40;
// The smallest a fit mode goes (very large pages in a small window).
constexpr qreal MinFitZoom = 0.02;

const QColor Background(0x80, 0x84, 0x88);

} // namespace

const QVector<int>& KPageView::zoomSteps()
{
    // Percentages. They have to stay ascending, because zoomStep() searches them from both ends
    // for the nearest neighbour.
    static const QVector<int> steps{25, 33, 50, 67, 75, 100, 125, 150, 200, 300, 400, 600, 800};
    return steps;
}

KPageView::KPageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setProperty("qtspyName", QStringLiteral("FolioPageView"));
    viewport()->setProperty("qtspyName", QStringLiteral("FolioPageViewport"));
    verticalScrollBar()->setProperty("qtspyName", QStringLiteral("FolioPageScrollBar"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Always there: fit width would otherwise change the width it fits when the bar appears.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Qt no longer clears the viewport before painting, so paintEvent() has to fill all of it
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_emptyHint = tr("Open a PDF file or drop one here");
    // viewTop() and updateScrollBars() read the last entry even when there are no pages, so the
    // list may never be empty.
    m_tops.push_back(0);
}

KPageView::~KPageView() = default;

void KPageView::setPages(const QVector<QSizeF>& sizes, KPageRenderQueue* queue)
{
    // Cut before anything else changes: a late result from the queue used before would otherwise
    // be cached as a page of the new state.
    disconnect(m_drawnConnection);
    disconnect(m_failedConnection);
    m_queue = queue;
    if (queue) {
        m_drawnConnection =
            connect(queue, &KPageRenderQueue::pageDrawn, this, &KPageView::onPageDrawn);
        m_failedConnection =
            connect(queue, &KPageRenderQueue::pageFailed, this, &KPageView::onPageFailed);
    }
    m_cache.clear();
    m_errors.clear();
    m_asked.clear();

    const int previous = m_current;
    // Has to come before m_sizes is replaced, since it reads the tops and heights that belong to
    // the old sizes.
    Anchor anchor = anchorAt(QPoint(0, 0)); // in the layout before
    m_sizes.assign(sizes.begin(), sizes.end());
    m_maxWidthPt = 0;
    m_maxHeightPt = 0;
    for (QSizeF& size : m_sizes) {
        // A page without area still takes a place.
        size = QSizeF(std::max(size.width(), 1.0), std::max(size.height(), 1.0));
        m_maxWidthPt = std::max(m_maxWidthPt, size.width());
        m_maxHeightPt = std::max(m_maxHeightPt, size.height());
    }
    const int count = pageCount();
    // With page 9 current and only 5 pages left this gives 4; without pages it gives -1.
    const int target = count ? std::clamp(previous, 0, count - 1) : -1;
    // Set ahead of relayout(), which scrolls to m_current when the page is pinned.
    m_current = target;
    if (previous < 0 || count == 0) {
        // A new document starts at its first page.
        m_pinned = count > 0;
        relayout(Anchor());
    } else {
        // The same page numbers at the same place in view, clamped.
        anchor.page = std::min(anchor.page, count - 1);
        relayout(anchor);
    }
    // (A change read from the view has been announced already.)
    if (m_current == target && target != previous)
        emit currentPageChanged(target);
}

KPageRenderQueue* KPageView::renderQueue() const
{
    return m_queue;
}

void KPageView::setCurrentPage(int page)
{
    // Asking for the page that is already current does nothing, so the view does not jump back to
    // that page's top.
    if (page < 0 || page >= pageCount() || page == m_current)
        return;
    navigateTo(page);
}

void KPageView::setZoomMode(ZoomMode mode)
{
    // Going to a fixed zoom keeps the scale on screen, even one that came from a fit mode. The
    // point (-1, -1) stands for the middle of the viewport.
    applyZoom(mode, mode == FixedZoom ? m_zoom : m_fixedZoom, QPoint(-1, -1));
    // Fit page shows the current page whole.
    if (mode == FitPage)
        navigateTo(m_current);
}

void KPageView::setZoom(qreal zoom)
{
    applyZoom(FixedZoom, zoom, QPoint(-1, -1));
}

void KPageView::zoomIn(const QPoint& anchor)
{
    zoomStep(1, anchor);
}

void KPageView::zoomOut(const QPoint& anchor)
{
    zoomStep(-1, anchor);
}

// Only the sign of `steps` counts. The half percent of tolerance makes a scale close to a step
// count as that step: from 99.8 % zooming in gives 125 and zooming out gives 75, not 100.
void KPageView::zoomStep(int steps, const QPoint& anchor)
{
    const qreal percent = m_zoom * 100;
    const QVector<int>& all = zoomSteps();
    qreal next = percent;
    if (steps > 0) {
        const auto it =
            std::find_if(all.begin(), all.end(), [&](int s) { return s > percent + 0.5; });
        next = it == all.end() ? all.last() : *it;
    } else {
        const auto it =
            std::find_if(all.rbegin(), all.rend(), [&](int s) { return s < percent - 0.5; });
        next = it == all.rend() ? all.first() : *it;
    }
    applyZoom(FixedZoom, next / 100.0, anchor);
}

void KPageView::applyZoom(ZoomMode mode, qreal zoom, const QPoint& at)
{
    const ZoomMode oldMode = m_mode;
    const QPoint point = at.x() < 0 ? viewport()->rect().center() : at;
    // Taken while the old layout still stands, as a page and a fraction of its size, which stay
    // meaningful at the new scale.
    const Anchor anchor = anchorAt(point);
    m_mode = mode;
    // The fit modes leave the fixed zoom untouched and take their scale from fitZoom().
    if (mode == FixedZoom)
        m_fixedZoom = std::clamp(zoom, MinZoom, MaxZoom);
    // A zoom keeps what the user looks at; a page chosen before stays the one in view.
    const qreal before = m_zoom;
    relayout(m_pinned ? Anchor() : anchor);
    // (A change of scale has been announced by the layout.)
    if (m_mode != oldMode && qFuzzyCompare(m_zoom, before))
        emit zoomChanged();
}

void KPageView::setEmptyHint(const QString& text)
{
    m_emptyHint = text;
    if (pageCount() == 0)
        viewport()->update();
}

// Uses the greatest width and the greatest height over the whole document, possibly from different
// pages, so the scale does not change from page to page. A width of 600 pt is 800 pixels at 100 %,
// so 800 pixels between the side gaps give a zoom of 1. A viewport smaller than its gaps gives a
// negative value, which the clamp lifts to MinFitZoom.
qreal KPageView::fitZoom(ZoomMode mode) const
{
    if (m_sizes.empty())
        return 1.0;
    const qreal width = (viewport()->width() - 2 * PageGap) / (m_maxWidthPt * PixelsPerPoint);
    qreal zoom = width;
    if (mode == FitPage)
        zoom = std::min(width,
                        (viewport()->height() - 2 * PageGap) / (m_maxHeightPt * PixelsPerPoint));
    return std::clamp(zoom, MinFitZoom, MaxZoom);
}

// The layout at the zoom the mode asks for; then `anchor` (or the pinned current page) back in
// place.
void KPageView::relayout(const Anchor& anchor)
{
    // Changing the scroll range or value below can call scrollContentsBy(), which would take it
    // for scrolling by the user, unpin the page and read the current page from a half-built
    // layout.
    m_navigating = true;
    const qreal before = m_zoom;
    m_zoom = m_mode == FixedZoom ? m_fixedZoom : fitZoom(m_mode);
    const qreal scale = m_zoom * PixelsPerPoint;
    const size_t count = m_sizes.size();
    m_widths.resize(count);
    m_heights.resize(count);
    m_tops.resize(count + 1);
    int widest = 0;
    // One gap lies above the first page and one below each page. With two pages 100 high and a gap
    // g, the tops are g and 100 + 2g, and the closing entry is 200 + 3g.
    qint64 y = PageGap;
    for (size_t i = 0; i < count; ++i) {
        // Floored, so that a fit never exceeds the view by a rounding.
        m_widths[i] = std::max(1, int(std::floor(m_sizes[i].width() * scale + 1e-6)));
        // The tiny addition keeps a product such as 799.9999999, meant to be 800, from being
        // floored to 799.
        m_heights[i] = std::max(1, int(std::floor(m_sizes[i].height() * scale + 1e-6)));
        widest = std::max(widest, m_widths[i]);
        m_tops[i] = y;
        y += m_heights[i] + PageGap;
    }
    m_tops[count] = count ? y : 0;
    m_contentWidth = count ? widest + 2 * PageGap : 0;
    // Has to precede the scrolling below, because a scroll bar cuts any value to its current
    // range.
    updateScrollBars();
    if (m_pinned && m_current >= 0)
        scrollToPage(m_current);
    else
        restore(anchor);
    m_navigating = false;
    // A pinned page stays current even when another one fills more of the view.
    if (!m_pinned)
        updateCurrentFromView();
    viewport()->update();
    if (!qFuzzyCompare(m_zoom, before))
        emit zoomChanged();
}

void KPageView::updateScrollBars()
{
    const int vh = viewport()->height();
    const int vw = viewport()->width();
    const qint64 range = std::max<qint64>(0, m_tops.back() - vh);
    // Pixels per scroll bar step, rounded up: a range of up to 2^30 pixels gives 1, and one pixel
    // more gives 2.
    m_unit = int(std::max<qint64>(1, (range + MaxScrollRange - 1) / MaxScrollRange));
    QScrollBar* v = verticalScrollBar();
    // Rounded up so that the last pixels can be reached; viewTop() cuts off the excess.
    v->setRange(0, int((range + m_unit - 1) / m_unit));
    v->setPageStep(std::max(1, vh / m_unit));
    v->setSingleStep(std::max(1, LineStep / m_unit));
    QScrollBar* h = horizontalScrollBar();
    // The horizontal bar counts plain pixels, without the unit.
    h->setRange(0, std::max(0, m_contentWidth - vw));
    h->setPageStep(std::max(1, vw));
    h->setSingleStep(LineStep);
}

KPageView::Anchor KPageView::anchorAt(const QPoint& at) const
{
    Anchor anchor;
    if (m_sizes.empty() || m_heights.size() != m_sizes.size())
        return anchor;
    const qint64 y = viewTop() + at.y();
    anchor.page = pageAt(y);
    anchor.at = at;
    // The position as a share of the page's height: 250 pixels into a page 500 high gives 0.5,
    // which restore() turns into 500 once the page is 1000 high. A point in a gap gives a value
    // outside 0..1, which is carried along the same way.
    anchor.fy = double(y - m_tops[size_t(anchor.page)]) / m_heights[size_t(anchor.page)];
    const int left = contentLeft() + (m_contentWidth - m_widths[size_t(anchor.page)]) / 2;
    anchor.fx = double(at.x() - left) / m_widths[size_t(anchor.page)];
    return anchor;
}

void KPageView::restore(const Anchor& anchor)
{
    if (anchor.page < 0 || anchor.page >= pageCount()) {
        // Without a page to return to, the view goes to the top of the content.
        setViewTop(0);
        return;
    }
    const size_t p = size_t(anchor.page);
    setViewTop(m_tops[p] + qint64(std::llround(anchor.fy * m_heights[p])) - anchor.at.y());
    // Content that fits the width is centred by contentLeft(), so there is nothing to scroll.
    if (m_contentWidth > viewport()->width()) {
        const int left = (m_contentWidth - m_widths[p]) / 2;
        horizontalScrollBar()->setValue(left + int(std::lround(anchor.fx * m_widths[p])) -
                                        anchor.at.x());
    }
}

qint64 KPageView::viewTop() const
{
    const qint64 range = std::max<qint64>(0, m_tops.back() - viewport()->height());
    // With a unit above 1, the highest bar value can stand for a place past the end, hence the cut
    // to the range.
    return std::min(qint64(verticalScrollBar()->value()) * m_unit, range);
}

void KPageView::setViewTop(qint64 top)
{
    const qint64 range = std::max<qint64>(0, m_tops.back() - viewport()->height());
    top = std::clamp<qint64>(top, 0, range);
    // Rounded up to a whole unit: with a unit of 2, a top of 5 becomes value 3, which viewTop()
    // reads as 6 or as the end of the range if that is less.
    verticalScrollBar()->setValue(int((top + m_unit - 1) / m_unit));
}

int KPageView::contentLeft() const
{
    const int vw = viewport()->width();
    // The left edge of the content in viewport coordinates; it is negative once wide content is
    // scrolled to the right.
    return m_contentWidth <= vw ? (vw - m_contentWidth) / 2 : -horizontalScrollBar()->value();
}

// The page whose top is at or above `y` (the first page above its top).
int KPageView::pageAt(qint64 y) const
{
    const int count = pageCount();
    // The closing entry is left out of the search. With tops 10, 120 and 230, y = 125 gives page
    // 1, y = 115 gives page 0 and y = 5 is clamped to page 0. Without pages the result is 0 as
    // well, so callers check for that first.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.begin() + count, y);
    return std::clamp(int(it - m_tops.begin()) - 1, 0, std::max(0, count - 1));
}

int KPageView::firstVisiblePage() const
{
    if (m_sizes.empty())
        return -1;
    const qint64 top = viewTop();
    int page = pageAt(top);
    if (m_tops[size_t(page)] + m_heights[size_t(page)] <= top)
        ++page; // in the gap under it
    // Below the last page there is only its gap, and then no page counts as visible.
    return page < pageCount() ? page : -1;
}

int KPageView::lastVisiblePage() const
{
    const int first = firstVisiblePage();
    if (first < 0)
        return -1;
    const int last = pageAt(viewTop() + viewport()->height() - 1);
    // When the viewport lies wholly inside a gap, pageAt() gives the page above it, which is
    // before `first`.
    return std::max(first, last);
}

QRect KPageView::pageRect(int page) const
{
    if (page < 0 || page >= pageCount())
        return QRect();
    const size_t p = size_t(page);
    const qint64 y = m_tops[p] - viewTop();
    const int x = contentLeft() + (m_contentWidth - m_widths[p]) / 2;
    // A page far away in a long document can have an offset too large for int. Half the int range
    // leaves room to add the page's height.
    return QRect(x, int(std::clamp<qint64>(y, INT_MIN / 2, INT_MAX / 2)), m_widths[p],
                 m_heights[p]);
}

void KPageView::scrollToPage(int page)
{
    // Stops one gap short, so the page's upper edge and some background stay in view.
    if (page >= 0 && page < pageCount())
        setViewTop(m_tops[size_t(page)] - PageGap);
}

// Moves to `page` on the user's or the window's behalf: it is current until the user scrolls.
void KPageView::navigateTo(int page, bool toEnd)
{
    if (page < 0 || page >= pageCount())
        return;
    // Both flags are needed: the pin holds the page through later layouts, and m_navigating keeps
    // the scroll below from removing the pin.
    m_pinned = true;
    m_navigating = true;
    // The content's height lies beyond the scroll range, and setViewTop() cuts it to the very
    // bottom.
    if (toEnd)
        setViewTop(m_tops.back());
    else
        scrollToPage(page);
    m_navigating = false;
    setCurrent(page);
    viewport()->update();
}

void KPageView::updateCurrentFromView()
{
    const int first = firstVisiblePage();
    if (first < 0)
        return;
    const int last = lastVisiblePage();
    const QRect view = viewport()->rect();
    int best = first;
    // Starts below zero so that a page without visible area can still be chosen. On equal areas
    // the earlier page wins, since only a larger one replaces it.
    qint64 bestArea = -1;
    for (int page = first; page <= last; ++page) {
        const QRect seen = pageRect(page).intersected(view);
        const qint64 area = qint64(seen.width()) * seen.height();
        if (area > bestArea) {
            bestArea = area;
            best = page;
        }
    }
    setCurrent(best);
}

void KPageView::setCurrent(int page)
{
    if (page == m_current)
        return;
    m_current = page;
    emit currentPageChanged(page);
    // pageShown is emitted here only if an image of the right size is ready; otherwise
    // onPageDrawn() emits it when that image arrives.
    const KPageImageCache::Entry* cached = m_cache.find(page);
    if (cached && cached->side == wantedSide(page))
        emit pageShown(page);
}

bool KPageView::hasImage() const
{
    // True for an image of any size, including one left from another zoom.
    return m_cache.find(m_current) != nullptr;
}

QSize KPageView::imageSize(int page) const
{
    const KPageImageCache::Entry* cached = m_cache.find(page);
    return cached ? cached->image.size() : QSize();
}

QSize KPageView::sizeHint() const
{
    return QSize(600, 800);
}

// The longer side in device pixels `page` is drawn with at the scale shown.
int KPageView::wantedSide(int page) const
{
    if (page < 0 || page >= pageCount())
        return 0;
    const double ratio = viewport()->devicePixelRatioF();
    const double w = m_widths[size_t(page)] * ratio;
    const double h = m_heights[size_t(page)] * ratio;
    double side = std::max(w, h);
    // Both sides shrink by the same factor, so the area meets the limit. A page of 4000 x 8000
    // device pixels has 32,000,000 against 16,777,216, so its side drops from 8000 to 5793.
    if (w * h > MaxPagePixels)
        side *= std::sqrt(MaxPagePixels / (w * h));
    // The upper bound matches the queue's own cap. A larger value would be cut there, and the side
    // delivered would never equal the one wanted here. The lower bound avoids 0, which the queue
    // takes as a request to fit its box.
    return std::clamp(int(std::ceil(side)), 1, 8192);
}

void KPageView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Background);
    if (m_sizes.empty()) {
        p.setPen(Qt::white);
        p.drawText(viewport()->rect().adjusted(24, 24, -24, -24),
                   Qt::AlignCenter | Qt::TextWordWrap, m_emptyHint);
        return;
    }
    const int first = firstVisiblePage();
    const int last = lastVisiblePage();
    if (first < 0)
        return;
    for (int page = first; page <= last; ++page) {
        const QRect r = pageRect(page);
        p.fillRect(r, Qt::white);
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.drawRect(r.adjusted(-1, -1, 0, 0));
        if (const KPageImageCache::Entry* cached = m_cache.find(page)) {
            const QImage& image = cached->image;
            const qreal ratio = viewport()->devicePixelRatioF();
            // Smoothing is needed only when the image is scaled, as with one left from another
            // zoom that stands in until the right size arrives.
            p.setRenderHint(QPainter::SmoothPixmapTransform,
                            image.size() != (QSizeF(r.size()) * ratio).toSize());
            p.drawImage(r, image);
            // Marks the page as recently used, so that pages out of view are evicted before it.
            m_cache.touch(page);
            continue;
        }
        const QString error = m_errors.value(page);
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawText(r.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                   error.isEmpty() ? tr("Page %1").arg(page + 1)
                                   : tr("Page %1 cannot be shown: %2").arg(page + 1).arg(error));
    }
    // Asked for only once painted: a window never shown (folio run) draws nothing.
    requestVisible(first, last);
}

// The current page first, then the others in view, then one screen ahead. Requests for pages
// no longer wanted are dropped from the queue.
void KPageView::requestVisible(int first, int last)
{
    // Two viewport heights below the top is one screen past the bottom edge: for a view 800 high
    // at 1000, the page at 2600.
    const int ahead =
        std::min(pageCount() - 1, pageAt(viewTop() + 2 * qint64(viewport()->height())));
    const int keepLast = std::max(last, ahead);
    // Set before any new image can come in, since insert() trims by this range.
    m_cache.setKeptRange(first, keepLast);
    if (!m_queue)
        return;
    std::vector<std::pair<int, int>> wanted;
    const auto want = [&](int page) {
        // A page that failed is not asked for on every repaint; the error stays until setPages()
        // clears it or an image of the page arrives.
        if (m_errors.contains(page))
            return;
        const int side = wantedSide(page);
        const KPageImageCache::Entry* cached = m_cache.find(page);
        if (!cached || cached->side != side)
            wanted.emplace_back(page, side);
    };
    if (m_current >= first && m_current <= last)
        want(m_current);
    for (int page = first; page <= keepLast; ++page)
        if (page != m_current || m_current < first || m_current > last)
            want(page);
    // Nothing new: what was asked is still on its way.
    const bool news = std::any_of(wanted.begin(), wanted.end(), [this](const auto& w) {
        return std::find(m_asked.begin(), m_asked.end(), w) == m_asked.end();
    });
    if (!news)
        return;
    // Replaced rather than extended, so a page that clear() drops below counts as new when it is
    // wanted again.
    m_asked = wanted;
    m_queue->clear();
    // The queue takes the newest first.
    for (auto it = wanted.rbegin(); it != wanted.rend(); ++it)
        m_queue->request(it->first, it->second);
}

void KPageView::onPageDrawn(int page, int maxSide, const QImage& image)
{
    if (page < 0 || page >= pageCount())
        return;
    const int side = wantedSide(page);
    const KPageImageCache::Entry* cached = m_cache.find(page);
    // A size asked for before a zoom does not replace the right one.
    if (cached && cached->side == side && maxSide != side)
        return;
    m_errors.remove(page);
    // An image of another size is still stored when the right one is missing: drawn scaled, it is
    // better than the placeholder text.
    m_cache.insert(page, maxSide, image);
    if (page >= firstVisiblePage() && page <= lastVisiblePage())
        viewport()->update();
    if (page == m_current && maxSide == side)
        emit pageShown(page);
}

void KPageView::onPageFailed(int page, const QString& error)
{
    if (page < 0 || page >= pageCount())
        return;
    // An image already cached stays and is painted in preference to the error text.
    m_errors.insert(page, error);
    viewport()->update();
}

void KPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Holds the top left corner in place unless a page is pinned; in the fit modes the scale is
    // worked out anew for the new size.
    relayout(m_pinned ? Anchor() : anchorAt(QPoint(0, 0)));
}

void KPageView::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting pixels, as the deltas are scroll bar units and not
    // always pixels.
    viewport()->update();
    if (m_navigating)
        return;
    // The user has scrolled, so the current page follows the view again.
    m_pinned = false;
    updateCurrentFromView();
}

void KPageView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Fine-grained wheels send less than a notch of 120 at a time, so the rest is carried over:
    // three events of 50 make one step and leave 30.
    m_wheelDelta += event->angleDelta().y();
    while (std::abs(m_wheelDelta) >= 120) {
        const int step = m_wheelDelta > 0 ? 1 : -1;
        m_wheelDelta -= step * 120;
        // Unpinned so that applyZoom() keeps the point under the pointer in place instead of
        // returning to the current page.
        m_pinned = false;
        zoomStep(step, event->position().toPoint());
    }
    event->accept();
}

void KPageView::keyPressEvent(QKeyEvent* event)
{
    const int count = pageCount();
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        const bool down = event->key() == Qt::Key_PageDown;
        // With whole pages shown, these keys go from page to page and stop at either end. In the
        // other modes they scroll by a screen, which unpins the page through scrollContentsBy().
        if (m_mode == FitPage && count > 0)
            navigateTo(std::clamp(m_current + (down ? 1 : -1), 0, count - 1));
        else
            v->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                  : QAbstractSlider::SliderPageStepSub);
        break;
    }
    case Qt::Key_Home:
        navigateTo(0);
        break;
    case Qt::Key_End:
        // Without pages this passes -1, which navigateTo() ignores.
        navigateTo(count - 1, true);
        break;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    default:
        // Returns without accepting the event here, leaving that decision to the base class.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}
