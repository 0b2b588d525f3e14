// SPDX-License-Identifier: MIT
#include "kshadowborder.h"

#include "kdrawhelper.h"

#include <QPainter>

namespace {
// Alpha of the innermost shadow line; the band fades linearly to 0 outwards.
constexpr int kInnerAlpha = 31;
const QColor kNormalBorder(0xde, 0xde, 0xe0);
const QColor kActiveBorder(0xc0, 0x5c, 0x20);

// Asks with an invalid colour as the default, so that a missing theme entry can be told from a
// real colour and replaced by the fallback.
QColor themeColor(const QString& key, const QColor& fallback)
{
    const QColor c =
        KDrawHelper::getColorFromTheme(QStringLiteral("KMainwindow"), key, QColor(), true);
    return c.isValid() ? c : fallback;
}
} // namespace

KShadowBorder::KShadowBorder(QWidget* host, QWidget* parent, bool embedded, int shadowWidth)
    : KLiteShadowBorder(host, parent, embedded, shadowWidth)
{
}

KShadowBorder::~KShadowBorder() = default;

// Paints the shadow band first and the frame line after it, using only what initStyleOption()
// reports.
void KShadowBorder::paintEvent(QPaintEvent*)
{
    KStyleOptionShadowBorder option;
    initStyleOption(&option);
    QPainter painter(this);
    const QRect host = option.hostRect;
    if (option.drawShadow && option.shadowWidth > 0 && host.isValid()) {
        // One rectangle outline per pixel of shadow, from the outermost (i = 0) inwards.
        const int s = option.shadowWidth;
        painter.setBrush(Qt::NoBrush);
        for (int i = 0; i < s; ++i) {
            const int d = s - i; // distance from the host's edge
            // With s = 10 and full opacity, alpha runs from 3 at i = 0 to 31 at i = 9; at opacity
            // 0.5 the innermost line gets 15.
            const int alpha = int(kInnerAlpha * qreal(i + 1) / s * option.opacity);
            painter.setPen(QColor(0, 0, 0, alpha));
            // A one-pixel outline covers one pixel more than the rectangle's width and height,
            // hence d - 1. At d = 1 the line lies just outside the host.
            painter.drawRect(host.adjusted(-d, -d, d - 1, d - 1));
        }
    }
    const QRect frame = host.adjusted(0, 0, -1, -1);
    // Takes precedence over plainFrame, which is true by default.
    if (option.activeFrame) {
        const int x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
        const int t = option.titleHeight;
        QPainterPath lower;
        // Both paths are open and meet at y + t: this one runs down the sides and along the
        // bottom, the other up the sides and across the top.
        lower.moveTo(x, y + t);
        lower.lineTo(x, y + h);
        lower.lineTo(x + w, y + h);
        lower.lineTo(x + w, y + t);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(themeColor(QStringLiteral("mainborder-active"), kActiveBorder));
        painter.drawPath(lower);
        QPainterPath upper;
        upper.moveTo(x, y + t);
        upper.lineTo(x, y);
        upper.lineTo(x + w, y);
        upper.lineTo(x + w, y + t);
        painter.setPen(themeColor(QStringLiteral("mainborder"), kNormalBorder));
        painter.drawPath(upper);
    } else if (option.plainFrame) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(themeColor(QStringLiteral("mainborder"), kNormalBorder));
        painter.drawRect(frame);
    }
}
