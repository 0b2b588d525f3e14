// SPDX-License-Identifier: MIT
#include "ui/kpdftheme_p.h"

#include "kdrawhelper.h"

// Forwards colour, class, gradient and outline requests to KDrawHelper.
QColor kPdfThemeColor(const QString& themeClass, const QString& key, const QColor& fallback)
{
    return KDrawHelper::getColorFromTheme(themeClass, key, fallback, true);
}

bool kPdfThemeHasClass(const QString& themeClass)
{
    return KDrawHelper::hasThemeClass(themeClass);
}

QGradient kPdfThemeGradient(const QString& themeClass, const QString& key)
{
    return KDrawHelper::getGradientFromTheme(themeClass, key, KDrawHelper::noGradient());
}

QGradient kPdfNoGradient()
{
    return KDrawHelper::noGradient();
}

QPainterPath kPdfBoundPath(const QRect& rect, int radius, int flags)
{
    // QRectF keeps the integer width and height, so the outline's right edge lies at x + width,
    // one beyond QRect::right().
    return KDrawHelper::getBoundPath(QRectF(rect), radius, flags);
}
