// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The page area in the middle of the window: every page of the document, one under the other,
// scrolled continuously and zoomed. GUI thread.
//
// Light on very long documents: no widget per page; the layout is a prefix sum of the page
// heights (content coordinates are 64-bit; the scroll bar counts in units of several pixels when
// the content is taller than its range), visible pages are found by binary search, and only the
// pages in view and one screen ahead are asked of the render queue, at the scale shown (device
// pixel ratio included). Drawn pages are kept in a cache bounded in bytes, least recently
// used first out; requests for pages scrolled past are dropped from the queue.
//
// The current page is the one that fills most of the view; moving to a page (setCurrentPage,
// Home, End, Page Up/Down in fit-page mode) makes that page current until the user scrolls.

#include "kpageimagecache.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <vector>

class KPageRenderQueue;

class KPageView final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum ZoomMode { FitWidth, FitPage, FixedZoom };
    Q_ENUM(ZoomMode)

    // 1.0 is 100 %: a point is 1/72 inch at 96 pixels per inch.
    static constexpr qreal MinZoom = 0.25;
    static constexpr qreal MaxZoom = 8.0;
    // The zoom steps, in percent, ascending.
    static const QVector<int>& zoomSteps();
    // Pixels between pages and around them.
    static constexpr int PageGap = 10;

    explicit KPageView(QWidget* parent = nullptr);
    ~KPageView() override;

    // The document's pages (sizes in points) drawn by `queue` (not owned; null with no pages:
    // an empty area). Drawn pages are dropped; the current page keeps its number, clamped.
    void setPages(const QVector<QSizeF>& sizes, KPageRenderQueue* queue);
    int pageCount() const { return int(m_sizes.size()); }
    KPageRenderQueue* renderQueue() const;

    // Scrolls to the top of `page` (zero-based) unless it is current already.
    void setCurrentPage(int page);
    int currentPage() const { return m_current; }

    ZoomMode zoomMode() const { return m_mode; }
    // The scale shown, fit modes included.
    qreal zoom() const { return m_zoom; }
    void setZoomMode(ZoomMode mode);
    // A fixed zoom, clamped to MinZoom..MaxZoom.
    void setZoom(qreal zoom);
    // The next step up or down from the scale shown, keeping what is under `anchor` (viewport
    // coordinates; the view's centre when null) where it is.
    void zoomIn(const QPoint& anchor = QPoint(-1, -1));
    void zoomOut(const QPoint& anchor = QPoint(-1, -1));

    // Shown in the middle of the empty view.
    void setEmptyHint(const QString& text);
    QString emptyHint() const { return m_emptyHint; }

    // What is shown, for tests and the status bar.
    bool hasImage() const; // the current page has been drawn
    // The drawn image of `page` in the cache (device pixels), or an invalid size.
    QSize imageSize(int page) const;
    // Where `page` is in viewport coordinates (also when out of view, if within int range).
    QRect pageRect(int page) const;
    // The first and last page in view; -1 when none.
    int firstVisiblePage() const;
    int lastVisiblePage() const;
    qint64 cacheBytes() const { return m_cache.bytes(); }
    void setCacheLimit(qint64 bytes) { m_cache.setLimit(bytes); }

    QSize sizeHint() const override;

signals:
    void currentPageChanged(int page);
    void zoomChanged();
    // The current page's image is shown (it arrived, or the page became current with it).
    void pageShown(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A point of the content held in place while the layout changes.
    struct Anchor
    {
        int page = -1;
        double fx = 0; // within the page, in fractions of its size
        double fy = 0;
        QPoint at; // in the viewport
    };
    Anchor anchorAt(const QPoint& at) const;
    void relayout(const Anchor& anchor);
    void updateScrollBars();
    void restore(const Anchor& anchor);
    qreal fitZoom(ZoomMode mode) const;
    void zoomStep(int steps, const QPoint& anchor);
    void applyZoom(ZoomMode mode, qreal zoom, const QPoint& at);

    qint64 viewTop() const;
    void setViewTop(qint64 top);
    int contentLeft() const; // x of the content's left edge in the viewport
    int pageAt(qint64 y) const;
    void scrollToPage(int page);
    void navigateTo(int page, bool toEnd = false);
    void updateCurrentFromView();
    void setCurrent(int page);

    int wantedSide(int page) const;
    void requestVisible(int first, int last);
    void onPageDrawn(int page, int maxSide, const QImage& image);
    void onPageFailed(int page, const QString& error);

    QPointer<KPageRenderQueue> m_queue;
    QMetaObject::Connection m_drawnConnection;
    QMetaObject::Connection m_failedConnection;

    std::vector<QSizeF> m_sizes; // points
    std::vector<int> m_widths;   // pixels at m_zoom
    std::vector<int> m_heights;
    std::vector<qint64> m_tops; // page tops; one more: the content's height
    int m_contentWidth = 0;
    qreal m_maxWidthPt = 0;
    qreal m_maxHeightPt = 0;
    int m_unit = 1; // content pixels per vertical scroll bar step

    ZoomMode m_mode = FitWidth;
    qreal m_fixedZoom = 1.0;
    qreal m_zoom = 1.0;
    int m_wheelDelta = 0;

    int m_current = -1;
    bool m_pinned = false;     // m_current was chosen, not read from the view
    bool m_navigating = false; // the view scrolls itself

    KPageImageCache m_cache;
    QHash<int, QString> m_errors;
    std::vector<std::pair<int, int>> m_asked; // (page, side) last asked of the queue

    QString m_emptyHint;
};
