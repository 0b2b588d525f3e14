// SPDX-License-Identifier: MIT
#pragma once

// Painting of the rounded drop shadow round a frameless dialog: eight gradient parts (four
// edges, four corners) from the theme or a built-in table, and the frame line. Free functions,
// so the border widget stays thin and the painting can be checked on an image.
// GUI thread only; the built-in table is built once, thread-safely, and never changes.

#include <QColor>
#include <QGradient>
#include <QMargins>
#include <QRect>
#include <QString>

class QPainter;

enum class KShadowCorner { TopLeft, TopRight, BottomLeft, BottomRight };

// What the painting reads of the border's style option.
struct KShadowPaintOptions
{
    QRect rect;           // the border widget's rectangle, at (0, 0)
    int titleHeight = 0;  // top part of the two-colour frame drawn in the normal colour
    int shadowWidth = 0;  // 0 or less: no shadow band
    double opacity = 1.0; // multiplies every shadow alpha
    QRect hostRect;       // the dialog in the border's coordinates
    bool drawShadow = true;
    bool activeFrame = false;
    bool plainFrame = false;
};

// "border-left" ... "border-bottomright": from the theme when it has the class "KShadowBorder",
// else from the built-in table; an unknown key gives an empty gradient.
QGradient shadowGradient(const QString& key);
// The built-in table alone (no theme).
QGradient builtinShadowGradient(const QString& key);

// The colour at t in 0..1; only the alpha is interpolated between stops. Transparent when the
// gradient has no stops.
QColor gradientColorAt(const QGradient& gradient, double t);

// One shadow edge, one pixel line per pixel of thickness, fading into the corner colours over
// `fadeLength` pixels at both ends. side: 0 left, 1 top, 2 right, 3 bottom. Nothing is drawn
// when the edge is shorter than the fade length.
void drawShadowEdge(QPainter* painter, const QGradient& main, const QGradient& start,
                    const QGradient& end, double opacity, const QRect& rect, int fadeLength,
                    int side);

// One rounded corner: a quarter pie round the dialog's corner arc, with the dialog's rounded
// corner cut out. `box` is the corner box, `margins` the shadow margins (left, top, right,
// bottom). The caller has set no pen.
void drawRoundShadowCorner(QPainter* painter, KShadowCorner corner, const QRect& box, int radius,
                           double opacity, const QMargins& margins);

// The whole border: shadow parts (when asked for) and the frame line. radius < 2 draws square
// corners.
void paintRadiusShadowBorder(QPainter* painter, const KShadowPaintOptions& options, int radius);
