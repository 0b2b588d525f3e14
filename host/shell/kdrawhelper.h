// SPDX-License-Identifier: MIT
#pragma once

// Theme lookups and small drawing helpers of the host.
//
// The theme is a JSON object of classes, each an object of keys:
//   { "KMainwindow": { "mainborder": "#dedee0" },
//     "KShadowBorder": { "border-left": { "type": "linear", "start": [0, 1], "finalStop": [0, 0],
//                                         "stops": [[0, "#0000001f"], [1, "#00000000"]] } } }
// Colours are strings in stringToColor's forms. Gradients have "type" "linear" ("start",
// "finalStop"), "radial" ("center", "radius", optional "focalPoint") or "conical" ("center",
// "angle"), "stops" as [position, colour] pairs and optional "coordinateMode" ("logical",
// "stretch", "object"; default "object"). No theme is loaded at start: every lookup then answers
// the caller's default. GUI thread only.

#include "shell_global.h"

#include <QColor>
#include <QGradient>
#include <QIcon>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QByteArray;

class HOST_SHELL_EXPORT KDrawHelper
{
public:
    // Corners that getBoundPath leaves square.
    enum SquareCorner {
        SquareTopLeft = 0x1,
        SquareTopRight = 0x2,
        SquareBottomLeft = 0x4,
        SquareBottomRight = 0x8,
    };

    // The theme's colour for (cls, key); with searchCommon, a key the class lacks is also looked
    // for in the class "Common". `def` when neither has it or the text is no colour.
    static QColor getColorFromTheme(const QString& cls, const QString& key,
                                    const QColor& def = QColor(), bool searchCommon = true);
    // The theme's gradient for (cls, key), or `def`.
    static QGradient getGradientFromTheme(const QString& cls, const QString& key,
                                          const QGradient& def = noGradient());
    // A gradient of type NoGradient with every field set. Qt 5's QGradient() leaves the spread
    // and the modes unset, so copying one reads indeterminate values.
    static QGradient noGradient();
    static bool hasThemeClass(const QString& cls);

    // Eight hex digits carry the alpha in the last two ("#0000001f" is black with alpha 31, the
    // form the shadow tables and themes are written in; note that QColor reads eight digits the
    // other way round), "#RRGGBB", "#RGB", "rgb(r, g, b)", "rgba(r, g, b, a)" with a as 0..255,
    // or 0..1 when written with a decimal point, and SVG colour names. Invalid colour for
    // anything else.
    static QColor stringToColor(const QString& text);

    // A host icon by name: ":/icons/<name>.svg" (or .png); a resource path or file path as is;
    // "normal; hover" gives the second as the icon's Active mode. Null icon when not found.
    static QIcon loadIcon(const QString& name);

    // The outline of `rect` with corners of `radius`, except the corners in `squareCorners`
    // (SquareCorner flags). radius <= 0 gives the plain rectangle.
    static QPainterPath getBoundPath(const QRectF& rect, qreal radius, int squareCorners = 0);

    // Replaces the theme with the file's (or the text's) content; false and no change when it is
    // not a JSON object. Use KApplication::loadTheme to also tell the widgets.
    static bool loadTheme(const QString& path);
    static bool setThemeData(const QByteArray& json);
    static void clearTheme();
};
