// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpageview.h"

#include "kpagerenderqueue.h"

#include <QPainter>
#include <QVariant>

KPageView::KPageView(QWidget* parent) : QWidget(parent)
{
    setProperty("qtspyName", QStringLiteral("FolioPageView"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x80, 0x84, 0x88));
    setPalette(p);
}

KPageView::~KPageView() = default;

void KPageView::setRenderQueue(KPageRenderQueue* queue)
{
    disconnect(m_renderedConnection);
    disconnect(m_failedConnection);
    m_queue = queue;
    m_page = -1;
    m_asked = false;
    m_image = QImage();
    m_error.clear();
    if (queue) {
        m_renderedConnection =
            connect(queue, &KPageRenderQueue::pageRendered, this, &KPageView::onPageRendered);
        m_failedConnection =
            connect(queue, &KPageRenderQueue::pageFailed, this, &KPageView::onPageFailed);
    }
    update();
}

void KPageView::setCurrentPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    m_image = QImage();
    m_error.clear();
    m_asked = false;
    // Only the page asked for last matters; it is asked for when it is painted.
    if (m_queue)
        m_queue->clear();
    update();
}

QSize KPageView::sizeHint() const
{
    return QSize(600, 800);
}

void KPageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect area = rect().adjusted(12, 12, -12, -12);
    if (m_page < 0 || area.isEmpty())
        return;
    // Drawn only once seen: a window never shown (folio run) draws nothing.
    if (m_image.isNull() && m_error.isEmpty() && m_queue && !m_asked) {
        m_asked = true;
        m_queue->request(m_page);
    }
    if (m_image.isNull()) {
        p.setPen(Qt::white);
        p.drawText(area, Qt::AlignCenter,
                   m_error.isEmpty()
                       ? tr("Page %1").arg(m_page + 1)
                       : tr("Page %1 cannot be shown: %2").arg(m_page + 1).arg(m_error));
        return;
    }
    const QSize size = m_image.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.drawRect(target.adjusted(-1, -1, 0, 0));
}

void KPageView::onPageRendered(int page, const QImage& image)
{
    if (page != m_page)
        return;
    m_image = image;
    update();
    emit pageShown(page);
}

void KPageView::onPageFailed(int page, const QString& error)
{
    if (page != m_page)
        return;
    m_error = error;
    update();
}
