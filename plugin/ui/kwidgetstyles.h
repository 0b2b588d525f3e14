// SPDX-License-Identifier: MIT
#pragma once

// Style sheets that give plain Qt widgets the host's look. Each builder reads its colours from
// the host theme (class and key, with a built-in default) and fills a fixed template; nothing
// is cached, so a builder called after a theme change picks up the new colours.
// A `scale` flag passes the finished sheet through scaleStyleSheetForDpi, except for
// blueButtonStyle, which scales its integers one by one. GUI thread only.

#include <QColor>
#include <QString>

// "rgba(r,g,b,a)", alpha last, 255 opaque.
QString colorToRgba(const QColor& color);
QString themeColorRgba(const QString& themeClass, const QString& key, const QColor& fallback);

QString cancelButtonStyle(bool scale);
QString grayButtonStyle(int fontSize);
QString closeButtonStyle();
QString comboBoxStyle(bool scale);
QString lineEditStyle(bool scale, int height, int hPadding, int vPadding);
QString contextMenuStyle();
QString menuStyle(bool scale, int radius, int fontSize, int itemVPadding, int itemHPadding,
                  int hMargin, int vPadding, int itemHeight, bool fixedColours);
QString okButtonStyle(bool scale);
QString blueButtonStyle(bool scale, int minWidth);
QString labelStyle(int fontSize, const QString& color);
QString radioButtonStyle(bool scale);
QString spinBoxStyle(bool scale);
