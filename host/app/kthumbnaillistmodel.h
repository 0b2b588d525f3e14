// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The pages of the open document as a list model for the thumbnail pane: one row per page, the
// page number as text and the thumbnail as decoration. Thumbnails are drawn lazily: asking for
// a row's decoration (the view does so only for the items it paints) queues the page on the
// render queue and answers a placeholder until the image arrives; drawn thumbnails are kept in
// a cache bounded in bytes. GUI thread only.

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QSize>

class KPageRenderQueue;

class KThumbnailListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        PageIndexRole = Qt::UserRole + 1, // int, zero-based
        ThumbnailReadyRole,               // bool: the decoration is the drawn page
        HighlightedRole,                  // bool: marked (setHighlights)
        ScoreRole,                        // double: the mark's score; invalid when none
        CutRole,                          // bool: cut, waiting to be pasted (setCutPages)
    };

    explicit KThumbnailListModel(QObject* parent = nullptr);
    ~KThumbnailListModel() override;

    // Shows `pageCount` pages drawn by `queue` (not owned; may be null: placeholders only).
    // Resets the model and forgets every cached thumbnail.
    void setPages(int pageCount, KPageRenderQueue* queue);
    void clear() { setPages(0, nullptr); }
    int pageCount() const { return m_pageCount; }

    // Marks pages (page -> score, a negative score: none); an empty map clears. Marked pages
    // get a highlight background and their score in the tool tip. setPages() clears the marks.
    void setHighlights(const QHash<int, double>& pages);
    QHash<int, double> highlights() const { return m_highlights; }

    // Pages cut and not yet pasted: drawn faded. setPages() clears them.
    void setCutPages(const QSet<int>& pages);
    QSet<int> cutPages() const { return m_cut; }

    // The box every thumbnail fits in, in device-independent pixels.
    QSize thumbnailSize() const { return m_thumbnailSize; }
    void setThumbnailSize(const QSize& size);
    void setDevicePixelRatio(qreal ratio);

    // Bound of the cache in KiB.
    void setCacheLimit(int kib) { m_cache.setMaxCost(kib); }
    bool hasThumbnail(int page) const { return m_cache.contains(page); }
    int cachedCount() const { return m_cache.count(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void thumbnailReady(int page);

private:
    void onPageRendered(int page, const QImage& image);
    void onPageFailed(int page);
    QPixmap placeholder(bool broken) const;
    static QPixmap faded(const QPixmap& pixmap);

    int m_pageCount = 0;
    QPointer<KPageRenderQueue> m_queue;
    QMetaObject::Connection m_renderedConnection;
    QMetaObject::Connection m_failedConnection;
    QSize m_thumbnailSize{120, 160};
    qreal m_ratio = 1.0;
    mutable QCache<int, QPixmap> m_cache;
    QSet<int> m_failed;
    QHash<int, double> m_highlights;
    QSet<int> m_cut;
    mutable QPixmap m_placeholder;
    mutable QPixmap m_brokenPlaceholder;
};
