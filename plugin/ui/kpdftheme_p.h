// SPDX-License-Identifier: MIT
#pragma once

// The module's one door to the host theme, so every lookup passes the same flag and falls back
// the same way.

#include <QColor>
#include <QGradient>
#include <QPainterPath>
#include <QRect>
#include <QString>

// The theme's colour for class/key, or `fallback` when the theme has none.
QColor kPdfThemeColor(const QString& themeClass, const QString& key, const QColor& fallback);
bool kPdfThemeHasClass(const QString& themeClass);
// The theme's gradient for class/key, or kPdfNoGradient().
QGradient kPdfThemeGradient(const QString& themeClass, const QString& key);
// An empty gradient with every field set (Qt 5's QGradient() leaves some unset).
QGradient kPdfNoGradient();
// The host's rounded outline of `rect`.
QPainterPath kPdfBoundPath(const QRect& rect, int radius, int flags);
