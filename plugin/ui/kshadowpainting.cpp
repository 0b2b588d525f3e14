// SPDX-License-Identifier: MIT
#include "ui/kshadowpainting.h"

#include "ui/kpdftheme_p.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

// Coordinates follow the border widget: (0, 0) is its top-left, W x H its size, s the shadow
// width and r the corner radius. Corner boxes and edge rectangles tile the band exactly, so
// the edge lines run from the end of one corner box to the start of the next.

namespace {

// Paints a soft shadow band around a widget and the thin frame of the host rectangle within it.
// paintRadiusShadowBorder() runs the whole job: it fetches the gradients by key, draws four edges,
// then four corners, then the frame. shadowGradient() picks the theme or the built-in table. Edges
// and rounded corners sample their gradients through gradientColorAt(), while square corners are
// filled with the gradient itself.
const QString kThemeClass = QStringLiteral("KShadowBorder");

QGradientStops edgeStops()
{
    // Position 0 is next to the content and 1 is the outer rim. Alpha holds at 31 for the first
    // tenth, falls to 16 at the middle and reaches 0 at the rim.
    return {{0.0, QColor(0, 0, 0, 0x1f)},
            {0.1, QColor(0, 0, 0, 0x1f)},
            {0.5, QColor(0, 0, 0, 0x10)},
            {1.0, QColor(0, 0, 0, 0x00)}};
}

QGradientStops cornerStops()
{
    return {{0.0, QColor(0, 0, 0, 0x19)}, {0.4, QColor(0, 0, 0, 0x06)}, {1.0, QColor(0, 0, 0, 0)}};
}

QGradient linear(const QPointF& from, const QPointF& to)
{
    QLinearGradient g(from, to);
    // Coordinates run from 0 to 1 over the painted shape, so one table entry fits every size.
    // drawShadowEdge() reads only the stops and sets its own direction.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setStops(edgeStops());
    return g;
}

QGradient radial(const QPointF& centre)
{
    QRadialGradient g(centre, 1.0, centre);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setStops(cornerStops());
    return g;
}

const QHash<QString, QGradient>& builtinTable()
{
    // Each corner gradient is centred on the box corner that touches the content: {1, 1}, the
    // bottom right of its box, for the top left. The shadow thus fades outwards.
    static const QHash<QString, QGradient> table = {
        {QStringLiteral("border-left"), linear({0, 1}, {0, 0})},
        {QStringLiteral("border-top"), linear({0, 0}, {1, 0})},
        {QStringLiteral("border-right"), linear({0, 1}, {0, 0})},
        {QStringLiteral("border-bottom"), linear({1, 0}, {0, 0})},
        {QStringLiteral("border-topleft"), radial({1, 1})},
        {QStringLiteral("border-topright"), radial({0, 1})},
        {QStringLiteral("border-bottomleft"), radial({1, 0})},
        {QStringLiteral("border-bottomright"), radial({0, 0})},
    };
    return table;
}

QColor scaledAlpha(QColor c, double factor)
{
    // Truncates: alpha 31 at a factor of 0.5 becomes 15. The factor should lie between 0 and 1 to
    // keep the alpha in range.
    c.setAlpha(int(c.alpha() * factor));
    return c;
}

QGradient withOpacity(QGradient g, double opacity)
{
    QGradientStops stops = g.stops();
    for (auto& stop : stops)
        stop.second = scaledAlpha(stop.second, opacity);
    g.setStops(stops);
    return g;
}

QString cornerName(KShadowCorner corner)
{
    switch (corner) {
    case KShadowCorner::TopLeft:
        return QStringLiteral("topleft");
    case KShadowCorner::TopRight:
        return QStringLiteral("topright");
    case KShadowCorner::BottomLeft:
        return QStringLiteral("bottomleft");
    case KShadowCorner::BottomRight:
        break;
    }
    return QStringLiteral("bottomright");
}

QColor frameColor(const QString& key, const char* fallback)
{
    // An invalid colour as the fallback shows that the theme has no entry, and the fixed colour is
    // used then.
    const QColor c = kPdfThemeColor(QStringLiteral("KMainwindow"), key, QColor());
    return c.isValid() ? c : QColor(QLatin1String(fallback));
}

} // namespace

QGradient builtinShadowGradient(const QString& key)
{
    // An unknown key gives the empty gradient, which gradientColorAt() turns into full
    // transparency.
    return builtinTable().value(key, kPdfNoGradient());
}

QGradient shadowGradient(const QString& key)
{
    // The choice is made for the class as a whole. A theme that has the class but lacks a key
    // yields the empty gradient, not the built-in one.
    if (kPdfThemeHasClass(kThemeClass))
        return kPdfThemeGradient(kThemeClass, key);
    return builtinShadowGradient(key);
}

QColor gradientColorAt(const QGradient& gradient, double t)
{
    // QGradient::stops() makes up black-to-white for a gradient without stops; the empty
    // gradient of a missing theme key must paint nothing.
    const QGradientStops stops = gradient.stops();
    if (gradient.type() == QGradient::NoGradient || stops.isEmpty())
        return QColor(0, 0, 0, 0);
    // Looks for the first stop at or beyond t. None found means t lies past the last stop, and
    // index 0 means it lies at or before the first; both take that end's colour unchanged.
    int found = -1;
    for (int i = 0; i < stops.size(); ++i) {
        if (stops.at(i).first >= t) {
            found = i;
            break;
        }
    }
    if (found == 0)
        return stops.first().second;
    if (found < 0)
        return stops.last().second;
    const double p0 = stops.at(found - 1).first;
    const double p1 = stops.at(found).first;
    const int a0 = stops.at(found - 1).second.alpha();
    const int a1 = stops.at(found).second.alpha();
    QColor c = stops.at(found).second;
    // Only alpha is interpolated; red, green and blue come from the upper stop. The search leaves
    // p0 < t <= p1, so the divisor is not zero. For the built-in edge stops and t = 0.3, alpha
    // goes from 31 at 0.1 to 16 at 0.5, giving 23.5, cut to 23.
    c.setAlpha(int(a0 + (a1 - a0) * (t - p0) / (p1 - p0)));
    return c;
}

// Paints one side as a stack of one-pixel lines, from the outer rim inwards. Side 0 is left, 1
// top, 2 right and anything else bottom. Across the band the colour follows t; along each line it
// blends from the start corner's colour to the main one over fadeLength, and at the far end into
// the end corner's.
void drawShadowEdge(QPainter* painter, const QGradient& main, const QGradient& start,
                    const QGradient& end, double opacity, const QRect& rect, int fadeLength,
                    int side)
{
    const bool vertical = side == 0 || side == 2;
    const int length = vertical ? rect.height() : rect.width();
    const int thickness = vertical ? rect.width() : rect.height();
    // Also keeps the divisions below from dividing by zero.
    if (length <= 0)
        return;
    const double p1 = double(fadeLength) / length;
    const double p2 = double(length - fadeLength) / length;
    // An edge shorter than its fade is not drawn. A length of 200 with a fade of 30 gives stops at
    // 0.15 and 0.85; a length of 20 would put the first at 1.5.
    if (p1 < 0.0 || p1 > 1.0 || p2 < 0.0 || p2 > 1.0)
        return;

    for (int i = 0; i < thickness; ++i) {
        // The first line is the outermost and samples t = 1. A thickness of 4 samples 1, 0.75, 0.5
        // and 0.25, so 0 itself is not reached.
        const double t = 1.0 - double(i) / thickness;
        const QColor c = scaledAlpha(gradientColorAt(main, t), opacity);
        const QColor a = scaledAlpha(gradientColorAt(start, t), opacity);
        const QColor b = scaledAlpha(gradientColorAt(end, t), opacity);

        QPointF from, to;
        switch (side) {
        case 0:
            from = QPointF(rect.left() + i, rect.top());
            // The rectangle's height serves as the end coordinate here, as its width does for
            // horizontal sides. With H = 200, s = 10 and r = 0 the line runs from y = 10 to 189,
            // where the bottom corner box starts.
            to = QPointF(rect.left() + i, rect.height());
            break;
        case 1:
            from = QPointF(rect.left(), rect.top() + i);
            to = QPointF(rect.width(), rect.top() + i);
            break;
        case 2:
            from = QPointF(rect.right() - i, rect.top());
            to = QPointF(rect.right() - i, rect.height());
            break;
        default:
            from = QPointF(rect.left(), rect.bottom() - i);
            to = QPointF(rect.width(), rect.bottom() - i);
            break;
        }
        // The gradient runs along the line, downwards, rightwards, upwards or leftwards. It is
        // spanned over the line's own end points: a one-pixel line has no width to be an
        // object-bounding box, and Qt would flatten such a gradient to its first stop.
        const bool reversed = side == 2 || side == 3;
        QLinearGradient along(reversed ? to : from, reversed ? from : to);
        along.setStops({{0.0, a}, {p1, c}, {p2, c}, {1.0, b}});
        painter->setPen(QPen(QBrush(along), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        painter->drawLine(from, to);
    }
}

// Fills a quarter disc minus the dialog's own rounded corner. Each case extends the box to the
// square around the whole disc, and places the circle to cut out so that both share a centre.
void drawRoundShadowCorner(QPainter* painter, KShadowCorner corner, const QRect& box, int radius,
                           double opacity, const QMargins& margins)
{
    const int r = radius;
    const int mL = margins.left(), mT = margins.top(), mR = margins.right(), mB = margins.bottom();
    QRect pie;
    int startAngle = 0;
    int sweep = 90;
    QPoint cut;
    switch (corner) {
    case KShadowCorner::TopLeft:
        // With s = 10 and r = 6 the box is 15 wide and the square 30, so its centre is 15 from the
        // left. The cut-out starts at 9 and is 12 wide, which puts its centre at 15 too.
        pie = box.adjusted(0, 0, mL + r, mT + r);
        startAngle = 90;
        cut = QPoint(box.x() + mL, box.y() + mT);
        break;
    case KShadowCorner::TopRight:
        // The extra 1 makes up for the halving of an odd width: with s = 10 and r = 6 the square
        // starts 14 left of the box and is 29 wide, and 29 / 2 = 14 puts the centre on the box's
        // left edge.
        pie = box.adjusted(1 - mR - r, 0, 0, mT + r);
        startAngle = 0;
        cut = QPoint(box.x() - r, box.y() + mT);
        break;
    case KShadowCorner::BottomLeft:
        pie = box.adjusted(0, 1 - mB - r, mL + r, 0);
        startAngle = 180;
        cut = QPoint(box.x() + mL, box.y() - r);
        break;
    case KShadowCorner::BottomRight:
        pie = box.adjusted(1 - mR - r, 1 - mB - r, 0, 0);
        startAngle = 0;
        // Qt counts angles anticlockwise from three o'clock, so a negative sweep covers the lower
        // right quarter.
        sweep = -90;
        cut = QPoint(box.x() - r, box.y() - r);
        break;
    }

    const QPoint centre(pie.x() + pie.width() / 2, pie.y() + pie.height() / 2);
    QPainterPath path;
    path.moveTo(centre);
    path.arcTo(QRectF(pie), startAngle, sweep);
    QPainterPath dialogCorner;
    dialogCorner.addEllipse(QRectF(cut, QSizeF(2 * r, 2 * r)));
    path = path.subtracted(dialogCorner);

    // Every rounded corner takes its colours from the top edge.
    const QGradient top = shadowGradient(QStringLiteral("border-top"));
    const QColor inner = scaledAlpha(gradientColorAt(top, 0.0), opacity * 0.6);
    const QColor outer = scaledAlpha(gradientColorAt(top, 1.0), 0.1);
    const int half = pie.width() / 2;
    QRadialGradient brush(QPointF(centre), half);
    // The inner colour sits where the cut-out ends, at 6 / 15 = 0.4 for s = 10 and r = 6, and
    // fades to the outer colour at the rim. The check on half avoids dividing by a zero width.
    if (half > 0)
        brush.setColorAt(qBound(0.0, r / (pie.width() * 0.5), 1.0), inner);
    brush.setColorAt(1.0, outer);
    painter->fillPath(path, QBrush(brush));
}

void paintRadiusShadowBorder(QPainter* painter, const KShadowPaintOptions& o, int radius)
{
    const int W = o.rect.width();
    const int H = o.rect.height();
    if (o.drawShadow) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::NoBrush);
        const QGradient left = shadowGradient(QStringLiteral("border-left"));
        const QGradient top = shadowGradient(QStringLiteral("border-top"));
        const QGradient right = shadowGradient(QStringLiteral("border-right"));
        const QGradient bottom = shadowGradient(QStringLiteral("border-bottom"));
        const QGradient topLeft = shadowGradient(QStringLiteral("border-topleft"));
        const QGradient topRight = shadowGradient(QStringLiteral("border-topright"));
        const QGradient bottomLeft = shadowGradient(QStringLiteral("border-bottomleft"));
        const QGradient bottomRight = shadowGradient(QStringLiteral("border-bottomright"));

        const int s = qMax(0, o.shadowWidth);
        // A radius below 2 counts as square, matching the radius > 1 test that picks the corner
        // routine below.
        const int r = radius >= 2 ? radius : 0;
        // The bottom margin is one pixel larger because the bottom edge is s thick and the others
        // s - 1; the lower corner boxes are taller by the same pixel.
        const QMargins margins(s - 1, s - 1, s - 1, s);
        const double op = o.opacity;

        drawShadowEdge(painter, left, topLeft, bottomLeft, op,
                       QRect(1, r + s, s - 1, H - r - s - 1), 30, 0);
        drawShadowEdge(painter, top, topLeft, topRight, op, QRect(r + s, 1, W - s - r - 1, s - 1),
                       30, 1);
        // Right and bottom edges run upwards and leftwards, so both name the bottom right corner
        // as their start.
        drawShadowEdge(painter, right, bottomRight, topRight, op,
                       QRect(W - s, r + s, s - 1, H - r - s - 1), 30, 2);
        drawShadowEdge(painter, bottom, bottomRight, bottomLeft, op,
                       QRect(r + s, H - s, W - s - r - 1, s), 15, 3);

        const struct
        {
            KShadowCorner corner;
            QRect box;
        } corners[] = {
            {KShadowCorner::TopLeft, QRect(1, 1, s - 1 + r, s - 1 + r)},
            {KShadowCorner::TopRight, QRect(W - s - r - 1, 1, s - 1 + r, s - 1 + r)},
            {KShadowCorner::BottomLeft, QRect(1, H - 1 - r - s, s - 1 + r, r + s)},
            {KShadowCorner::BottomRight, QRect(W - s - r - 1, H - 1 - r - s, s - 1 + r, r + s)},
        };
        for (const auto& c : corners) {
            // The opacity is worked into this gradient for the square corners only;
            // drawRoundShadowCorner() builds its own brush and applies the opacity itself.
            const QGradient g =
                withOpacity(shadowGradient(QStringLiteral("border-") + cornerName(c.corner)), op);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QBrush(g));
            if (radius > 1) {
                drawRoundShadowCorner(painter, c.corner, c.box, radius, op, margins);
            } else {
                // A band of width 0 leaves a negative box, which must paint nothing.
                const QRect fill = c.box.adjusted(1, 1, 0, 0);
                if (fill.isValid())
                    painter->drawRect(fill);
            }
        }
    }

    const QColor normal = frameColor(QStringLiteral("mainborder"), "#dedee0");
    const QColor active = frameColor(QStringLiteral("mainborder-active"), "#c05c20");
    // A one-pixel line at x + w covers the pixel beyond a width of w. For a host 100 wide starting
    // at 0, the right line therefore falls on column 99, its last.
    const QRect f = o.hostRect.adjusted(0, 0, -1, -1);
    const int x = f.x(), y = f.y(), w = f.width(), h = f.height(), t = o.titleHeight;
    painter->setBrush(Qt::NoBrush);
    // The active frame takes precedence over the plain one. It is two open paths that meet at the
    // title's lower edge: the active colour runs round the sides and bottom below it, the normal
    // colour round the title.
    if (o.activeFrame) {
        QPainterPath lower;
        lower.moveTo(x, y + t);
        lower.lineTo(x, y + h);
        lower.lineTo(x + w, y + h);
        lower.lineTo(x + w, y + t);
        painter->setPen(active);
        painter->drawPath(lower);
        QPainterPath upper;
        upper.moveTo(x, y + t);
        upper.lineTo(x, y);
        upper.lineTo(x + w, y);
        upper.lineTo(x + w, y + t);
        painter->setPen(normal);
        painter->drawPath(upper);
    } else if (o.plainFrame) {
        painter->setPen(normal);
        painter->drawPath(kPdfBoundPath(f, 4, 0));
    }
}
