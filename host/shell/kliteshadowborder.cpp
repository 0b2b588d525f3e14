// SPDX-License-Identifier: MIT
#include "kliteshadowborder.h"

#include <QEvent>

// Invariant: while the host lives and is visible (and not minimised), the border is visible with
// borderGeometry(); otherwise it is hidden.

KLiteShadowBorder::KLiteShadowBorder(QWidget* host, QWidget* parent, bool embedded, int shadowWidth)
    : QWidget(parent, embedded ? Qt::WindowFlags()
                               : Qt::WindowFlags(Qt::Tool | Qt::FramelessWindowHint |
                                                 Qt::NoDropShadowWindowHint |
                                                 Qt::WindowTransparentForInput |
                                                 Qt::WindowDoesNotAcceptFocus)),
      m_host(host), m_embedded(embedded), m_shadowWidth(qMax(0, shadowWidth))
{
    setObjectName(QStringLiteral("KShadowBorder"));
    setProperty("qtspyName", QStringLiteral("KShadowBorder"));
    // An embedded border has none of the window flags above, so this is what lets clicks pass
    // through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // The border appears together with the host and must not take activation from it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    if (m_host)
        m_host->installEventFilter(this);
    // The host may already be visible, in which case no Show event follows to bring the border up.
    // With a null host this leaves the border hidden.
    updateFromHost();
}

// m_host is a QPointer, so it is null here if the host was destroyed first.
KLiteShadowBorder::~KLiteShadowBorder()
{
    if (m_host)
        m_host->removeEventFilter(this);
}

QWidget* KLiteShadowBorder::hostWidget() const
{
    return m_host;
}

bool KLiteShadowBorder::isEmbedded() const
{
    return m_embedded;
}

int KLiteShadowBorder::shadowWidth() const
{
    return m_shadowWidth;
}

// A negative width counts as 0, which makes the border exactly as large as the host.
void KLiteShadowBorder::setShadowWidth(int width)
{
    m_shadowWidth = qMax(0, width);
    updateFromHost();
    update();
}

int KLiteShadowBorder::titleHeight() const
{
    return m_titleHeight;
}

void KLiteShadowBorder::setTitleHeight(int height)
{
    m_titleHeight = height;
    update();
}

double KLiteShadowBorder::shadowOpacity() const
{
    return m_opacity;
}

void KLiteShadowBorder::setShadowOpacity(double opacity)
{
    m_opacity = qBound(0.0, opacity, 1.0);
    update();
}

bool KLiteShadowBorder::isActiveFrame() const
{
    return m_activeFrame;
}

void KLiteShadowBorder::setActiveFrame(bool active)
{
    m_activeFrame = active;
    update();
}

bool KLiteShadowBorder::isPlainFrame() const
{
    return m_plainFrame;
}

void KLiteShadowBorder::setPlainFrame(bool plain)
{
    m_plainFrame = plain;
    update();
}

QRect KLiteShadowBorder::borderGeometry() const
{
    if (!m_host)
        return QRect();
    QRect hostRect = m_host->geometry();
    // A child's geometry is relative to its own parent. If the border has a different parent, the
    // corner goes through global coordinates to land in the border's system.
    if (m_embedded && m_host->parentWidget() != parentWidget() && parentWidget() &&
        m_host->parentWidget())
        hostRect.moveTopLeft(
            parentWidget()->mapFromGlobal(m_host->parentWidget()->mapToGlobal(hostRect.topLeft())));
    const int s = m_shadowWidth;
    // With s = 10, a host at (100, 100) of 800x600 gives (90, 90) and 820x620.
    return hostRect.adjusted(-s, -s, s, s);
}

// Brings the border in line with the host and does nothing where they already agree, so it can run
// after any host event. The geometry is set before show(), so the border does not appear at an old
// position first.
void KLiteShadowBorder::updateFromHost()
{
    if (!m_host) {
        hide();
        return;
    }
    const QRect target = borderGeometry();
    if (geometry() != target)
        setGeometry(target);
    const bool shown = m_host->isVisible() && !m_host->isMinimized();
    if (shown && !isVisible()) {
        show();
        // Showing does not fix the stacking order, so the border is put below the host afterwards.
        // stackUnder() works only between siblings.
        if (m_embedded)
            stackUnder(m_host);
    } else if (!shown && isVisible()) {
        hide();
    }
}

void KLiteShadowBorder::initStyleOption(KStyleOptionShadowBorder* option) const
{
    if (!option)
        return;
    option->initFrom(this);
    option->rect = QRect(QPoint(0, 0), size());
    option->titleHeight = m_titleHeight;
    option->shadowWidth = m_shadowWidth;
    option->opacity = m_opacity;
    // Mirrors the outset in borderGeometry(): with s = 10 an 800x600 host sits at (10, 10) inside
    // the 820x620 border.
    option->hostRect =
        m_host ? QRect(QPoint(m_shadowWidth, m_shadowWidth), m_host->size()) : QRect();
    // A host that fills the screen has no room for a shadow around it; the frame flags are still
    // passed on.
    const bool filled = m_host && (m_host->isMaximized() || m_host->isFullScreen());
    option->drawShadow = !filled && m_shadowWidth > 0;
    option->activeFrame = m_activeFrame;
    option->plainFrame = m_plainFrame;
}

bool KLiteShadowBorder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            updateFromHost();
            break;
        // Raising or lowering the host alone would separate the pair, so the border is restacked.
        // Host events are only observed here and still go on to the host.
        case QEvent::ZOrderChange:
            if (m_embedded && isVisible())
                stackUnder(m_host);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
