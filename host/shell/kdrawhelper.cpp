// SPDX-License-Identifier: MIT
#include "kdrawhelper.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// Turns theme JSON into colours and gradients, resolves icon names and builds rounded outlines.
// One static object holds the theme; setThemeData() replaces it whole, also on behalf of
// loadTheme(). Lookups read it afresh on each call, so a colour fetched earlier does not follow a
// theme change. Single colours and gradient stops both pass through stringToColor(), and malformed
// entries end in the caller's default.
QJsonObject& theme()
{
    static QJsonObject t;
    return t;
}

const QString kCommonClass = QStringLiteral("Common");

// A missing class becomes an empty object and so gives an undefined value, which
// getColorFromTheme() can tell apart from a key that is present with the wrong type.
QJsonValue lookup(const QString& cls, const QString& key)
{
    return theme().value(cls).toObject().value(key);
}

bool readPoint(const QJsonValue& v, QPointF* p)
{
    const QJsonArray a = v.toArray();
    // isDouble() holds for JSON integers too, so [0, 1] is accepted, while ["0", "1"] is not.
    if (a.size() != 2 || !a.at(0).isDouble() || !a.at(1).isDouble())
        return false;
    *p = QPointF(a.at(0).toDouble(), a.at(1).toDouble());
    return true;
}

// Reads "0", "255" as 0..255 and "0.5" as 0..1 for the alpha of rgba().
bool readChannel(const QString& text, bool alpha, int* out)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The decimal point picks the scale: "1.0" gives 255, but "1" falls through to the integer
    // branch and gives 1, almost transparent.
    if (alpha && t.contains(QLatin1Char('.'))) {
        const double v = t.toDouble(&ok);
        if (!ok || v < 0.0 || v > 1.0)
            return false;
        *out = qRound(v * 255.0);
        return true;
    }
    const int v = t.toInt(&ok);
    if (!ok || v < 0 || v > 255)
        return false;
    *out = v;
    return true;
}
} // namespace

QColor KDrawHelper::getColorFromTheme(const QString& cls, const QString& key, const QColor& def,
                                      bool searchCommon)
{
    QJsonValue v = lookup(cls, key);
    // Only an absent key falls back to "Common". A key that is present but unreadable yields def
    // without a second lookup.
    if (v.isUndefined() && searchCommon)
        v = lookup(kCommonClass, key);
    if (!v.isString())
        return def;
    const QColor c = stringToColor(v.toString());
    return c.isValid() ? c : def;
}

QGradient KDrawHelper::noGradient()
{
    QGradient none;
    none.setSpread(QGradient::PadSpread);
    none.setCoordinateMode(QGradient::LogicalMode);
    none.setInterpolationMode(QGradient::ColorInterpolation);
    return none;
}

QGradient KDrawHelper::getGradientFromTheme(const QString& cls, const QString& key,
                                            const QGradient& def)
{
    const QJsonObject g = lookup(cls, key).toObject();
    // An absent key, a value that is no object and an empty object all end here.
    if (g.isEmpty())
        return def;
    const QString type = g.value(QStringLiteral("type")).toString();
    QGradient result = noGradient();
    if (type == QLatin1String("linear")) {
        QPointF start, stop;
        if (!readPoint(g.value(QStringLiteral("start")), &start) ||
            !readPoint(g.value(QStringLiteral("finalStop")), &stop))
            return def;
        result = QLinearGradient(start, stop);
    } else if (type == QLatin1String("radial")) {
        QPointF center, focal;
        if (!readPoint(g.value(QStringLiteral("center")), &center))
            return def;
        // The focal point is optional; using the centre gives evenly concentric rings.
        if (!readPoint(g.value(QStringLiteral("focalPoint")), &focal))
            focal = center;
        result = QRadialGradient(center, g.value(QStringLiteral("radius")).toDouble(1.0), focal);
    } else if (type == QLatin1String("conical")) {
        QPointF center;
        if (!readPoint(g.value(QStringLiteral("center")), &center))
            return def;
        result = QConicalGradient(center, g.value(QStringLiteral("angle")).toDouble());
    } else {
        return def;
    }
    QGradientStops stops;
    for (const QJsonValue& stop : g.value(QStringLiteral("stops")).toArray()) {
        const QJsonArray pair = stop.toArray();
        // One bad stop rejects the whole gradient, so a half-read one is never drawn.
        if (pair.size() != 2)
            return def;
        const QColor c = stringToColor(pair.at(1).toString());
        if (!c.isValid())
            return def;
        // QGradient refuses positions outside 0 to 1, so they are clamped: 1.2 becomes 1.0.
        stops.append({qBound(0.0, pair.at(0).toDouble(), 1.0), c});
    }
    result.setStops(stops);
    // In object mode, the default, coordinates are fractions of the painted shape's bounding box,
    // so one theme entry fits shapes of different sizes.
    const QString mode = g.value(QStringLiteral("coordinateMode")).toString();
    if (mode == QLatin1String("logical"))
        result.setCoordinateMode(QGradient::LogicalMode);
    else if (mode == QLatin1String("stretch"))
        result.setCoordinateMode(QGradient::StretchToDeviceMode);
    else
        result.setCoordinateMode(QGradient::ObjectMode);
    return result;
}

bool KDrawHelper::hasThemeClass(const QString& cls)
{
    return theme().value(cls).isObject();
}

QColor KDrawHelper::stringToColor(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#'))) {
        static const QRegularExpression hex(
            QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
        if (!hex.match(t).hasMatch())
            return QColor();
        // Nine characters are the "#" and eight digits.
        if (t.size() == 9) {
            // Alpha last; QColor alone would read the first pair as alpha.
            const uint v = t.midRef(1).toUInt(nullptr, 16);
            // For "#11223380" the shifts give red 17, green 34 and blue 51, and the lowest byte
            // gives alpha 128.
            return QColor(int((v >> 24) & 0xff), int((v >> 16) & 0xff), int((v >> 8) & 0xff),
                          int(v & 0xff));
        }
        return QColor(t);
    }
    static const QRegularExpression func(QStringLiteral("^(rgba?)\\s*\\(([^)]*)\\)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = func.match(t);
    if (m.hasMatch()) {
        // Four letters mean "rgba", which then needs exactly four parts; "rgb" needs three.
        const bool withAlpha = m.captured(1).size() == 4;
        const QStringList parts = m.captured(2).split(QLatin1Char(','));
        if (parts.size() != (withAlpha ? 4 : 3))
            return QColor();
        // The preset 255 keeps rgb() colours opaque, since the loop fills just three entries for
        // them.
        int ch[4] = {0, 0, 0, 255};
        // Only index 3, the alpha, may be a fraction: "rgb(0.5, 0, 0)" fails in toInt() and makes
        // the whole colour invalid.
        for (int i = 0; i < parts.size(); ++i)
            if (!readChannel(parts.at(i), i == 3, &ch[i]))
                return QColor();
        return QColor(ch[0], ch[1], ch[2], ch[3]);
    }
    if (QColor::isValidColor(t) && !t.isEmpty())
        return QColor(t);
    return QColor();
}

QIcon KDrawHelper::loadIcon(const QString& name)
{
    // Empty parts are dropped, so in ";x" the name x becomes the normal icon.
    const QStringList names = name.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return QIcon();
    auto resolve = [](const QString& n) -> QString {
        const QString s = n.trimmed();
        if (s.startsWith(QLatin1Char(':')) || s.startsWith(QLatin1Char('/')))
            return QFile::exists(s) ? s : QString();
        // The order matters: when both files exist, the SVG is used.
        for (const char* ext : {".svg", ".png"}) {
            const QString path = QStringLiteral(":/icons/") + s + QLatin1String(ext);
            if (QFile::exists(path))
                return path;
        }
        return QString();
    };
    const QString normal = resolve(names.first());
    if (normal.isEmpty())
        return QIcon();
    QIcon icon(normal);
    if (names.size() > 1) {
        const QString active = resolve(names.at(1));
        // An unresolved second name is ignored and the normal icon is still returned.
        if (!active.isEmpty()) {
            // Every size the normal file offers, in Active mode from the second file.
            icon.addFile(active, QSize(), QIcon::Active);
            // QIcon keeps Selected apart from Active, so the second file has to be added for both.
            icon.addFile(active, QSize(), QIcon::Selected);
        }
    }
    return icon;
}

QPainterPath KDrawHelper::getBoundPath(const QRectF& rect, qreal radius, int squareCorners)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    // Limited to half the shorter side so that neighbouring arcs cannot overlap: a 40 by 10
    // rectangle with radius 8 gets 5.
    const qreal r = qMin(radius, qMin(rect.width(), rect.height()) / 2.0);
    if (r <= 0.0) {
        path.addRect(rect);
        return path;
    }
    const qreal d = 2 * r;
    const qreal l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
    // The outline runs clockwise from the top-left corner. arcTo() measures angles
    // counter-clockwise from three o'clock, hence the sweep of -90 at each round corner: this one
    // goes from 180, on the left edge, to 90, on the top edge. A square corner is a plain point
    // instead.
    if (squareCorners & SquareTopLeft) {
        path.moveTo(l, t);
    } else {
        path.moveTo(l, t + r);
        path.arcTo(QRectF(l, t, d, d), 180, -90);
    }
    if (squareCorners & SquareTopRight)
        path.lineTo(rt, t);
    else {
        path.lineTo(rt - r, t);
        path.arcTo(QRectF(rt - d, t, d, d), 90, -90);
    }
    if (squareCorners & SquareBottomRight)
        path.lineTo(rt, b);
    else {
        path.lineTo(rt, b - r);
        path.arcTo(QRectF(rt - d, b - d, d, d), 0, -90);
    }
    if (squareCorners & SquareBottomLeft)
        path.lineTo(l, b);
    else {
        path.lineTo(l + r, b);
        path.arcTo(QRectF(l, b - d, d, d), 270, -90);
    }
    // Draws the left edge, back up to wherever the first corner started.
    path.closeSubpath();
    return path;
}

bool KDrawHelper::loadTheme(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return setThemeData(file.readAll());
}

bool KDrawHelper::setThemeData(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A top-level array parses without error but is refused too, since lookups need classes by
    // name. The theme is assigned only after both checks.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    theme() = doc.object();
    return true;
}

void KDrawHelper::clearTheme()
{
    theme() = QJsonObject();
}
