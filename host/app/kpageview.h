// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The page area in the middle of the window: the current page, drawn on a worker thread by its
// own render queue and scaled to fit. Shows the page number until the page arrives. GUI thread.

#include <QImage>
#include <QPointer>
#include <QWidget>

class KPageRenderQueue;

class KPageView final : public QWidget
{
    Q_OBJECT
public:
    explicit KPageView(QWidget* parent = nullptr);
    ~KPageView() override;

    // Shows pages of `queue` (not owned; null: an empty area).
    void setRenderQueue(KPageRenderQueue* queue);
    // Zero-based; -1 shows nothing.
    void setCurrentPage(int page);
    int currentPage() const { return m_page; }
    bool hasImage() const { return !m_image.isNull(); }

    QSize sizeHint() const override;

signals:
    void pageShown(int page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onPageRendered(int page, const QImage& image);
    void onPageFailed(int page, const QString& error);

    QPointer<KPageRenderQueue> m_queue;
    QMetaObject::Connection m_renderedConnection;
    QMetaObject::Connection m_failedConnection;
    int m_page = -1;
    bool m_asked = false; // m_page requested from m_queue
    QImage m_image;
    QString m_error;
};
