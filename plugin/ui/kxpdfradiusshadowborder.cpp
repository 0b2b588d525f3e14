// SPDX-License-Identifier: MIT
#include "ui/kxpdfradiusshadowborder.h"

#include "ui/kshadowpainting.h"

#include <QPainter>

// Draws a shadow border with rounded corners round a host window. The base class supplies the
// geometry and state through initStyleOption(); paintEvent() copies them into the plain structure
// that the shared painting routine takes, and passes the radius beside it. A further option field
// affects the drawing only once paintEvent() copies it too.
KxPdfRadiusShadowBorder::KxPdfRadiusShadowBorder(QWidget* host, QWidget* parent, bool embedded,
                                                 int shadowWidth, int radius)
    : KShadowBorder(host, parent, embedded, shadowWidth), m_radius(radius)
{
    if (host)
        host->setAttribute(Qt::WA_TranslucentBackground);
    setProperty("qtspyName", QStringLiteral("KxPdfRadiusShadowBorder"));
}

KxPdfRadiusShadowBorder::~KxPdfRadiusShadowBorder() = default;

void KxPdfRadiusShadowBorder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    KStyleOptionShadowBorder option;
    initStyleOption(&option);

    KShadowPaintOptions paint;
    paint.rect = option.rect;
    paint.titleHeight = option.titleHeight;
    paint.shadowWidth = option.shadowWidth;
    paint.opacity = option.opacity;
    paint.hostRect = option.hostRect;
    paint.drawShadow = option.drawShadow;
    paint.activeFrame = option.activeFrame;
    paint.plainFrame = option.plainFrame;
    paintRadiusShadowBorder(&painter, paint, m_radius);
}
