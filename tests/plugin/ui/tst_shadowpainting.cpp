// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ui/kshadowpainting.h"
#include "ui/kxpdfmetrostyledialog.h"
#include "ui/kxpdfradiusshadowborder.h"

#include "foliotest.h"
#include "kdrawhelper.h"

#include <QImage>
#include <QPainter>

namespace {

// Canvas size in pixels. The options below place the shadow's outer rectangle over the whole
// canvas, so the last column is 239 and the last row 199.
constexpr int kW = 240;
constexpr int kH = 200;
// Band between canvas edge and dialog. With 20 the dialog covers columns 20 to 219 and rows 20 to
// 179, and the checks below derive their pixel positions from that.
constexpr int kShadow = 20;

// Starts from shadow on and both frame kinds off, so a test switches on just the part it measures.
// A zero or negative width goes through unchanged, which noBandDrawsNothing() relies on.
KShadowPaintOptions options(int shadowWidth = kShadow, double opacity = 1.0)
{
    KShadowPaintOptions o;
    o.rect = QRect(0, 0, kW, kH);
    o.shadowWidth = shadowWidth;
    o.opacity = opacity;
    // Inset by the band on all four sides: 20 gives (20, 20, 200, 160). A width of -5 gives (-5,
    // -5, 250, 210), a host larger than the canvas.
    o.hostRect = QRect(shadowWidth, shadowWidth, kW - 2 * shadowWidth, kH - 2 * shadowWidth);
    o.drawShadow = true;
    o.plainFrame = false;
    o.activeFrame = false;
    return o;
}

// Paints on an otherwise empty image, so the alpha read back from a pixel comes from the border
// painting alone.
QImage render(const KShadowPaintOptions& o, int radius)
{
    QImage image(o.rect.size(), QImage::Format_ARGB32);
    // QImage leaves its pixels uninitialised on construction; without the fill the alpha checks
    // would read leftover memory.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintRadiusShadowBorder(&painter, o, radius);
    painter.end();
    return image;
}

// The coordinates must lie inside the image, because QImage::pixel() gives no usable value outside
// it.
int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// Looks at alpha only and stops at the first pixel that is not fully transparent.
bool isBlank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// Minimal dialog for borderWidgetPaintsItsOption(): no parent, and the corner radius chosen by the
// test.
class TestDialog : public KxPdfMetroStyleDialog
{
public:
    explicit TestDialog(int radius) : KxPdfMetroStyleDialog(nullptr, true, radius) {}

protected:
    int dialogId() override { return KDlgInsertPages; }
};

} // namespace

// Lets the gradient type travel through QVariant, which carries values from the _data rows to
// QFETCH. It has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(QGradient::Type)

class tst_ShadowPainting : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function, and after each data row where there are rows.
    void cleanup();

    void builtinTableHoldsEightParts_data();
    void builtinTableHoldsEightParts();
    void themeReplacesTheWholeTable();
    void interpolatesOnlyTheAlpha_data();
    void interpolatesOnlyTheAlpha();
    void emptyGradientGivesTransparent();

    void leftEdgeFadesFromInnerToOuter_data();
    void leftEdgeFadesFromInnerToOuter();
    void edgesFadeIntoTheCorners();
    void noBandDrawsNothing_data();
    void noBandDrawsNothing();
    void shortEdgeIsSkipped();
    void radiusOneFillsSquareCorners();
    void radiusTwoAndMoreRoundTheCorners_data();
    void radiusTwoAndMoreRoundTheCorners();
    void activeFrameUsesTwoColours();
    void plainFrameUsesTheNormalColour();
    void themeColoursTheFrame();

    void borderWidgetPaintsItsOption();
};

// Theme data set by one test outlives it. Without the reset, later tests would find the theme's
// gradients or frame colour where they expect the built-in ones.
void tst_ShadowPainting::cleanup()
{
    KDrawHelper::clearTheme();
}

void tst_ShadowPainting::builtinTableHoldsEightParts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QGradient::Type>("type");
    QTest::addColumn<int>("stops");
    QTest::addColumn<int>("innerAlpha");
    QTest::addColumn<QPointF>("from"); // start or centre
    QTest::addColumn<QPointF>("to");   // final stop or focal point
    // Left and right expect the same vector, (0, 1) to (0, 0), so one loop makes both rows.
    for (const char* edge : {"left", "right"})
        QTest::addRow("%s", edge) << QStringLiteral("border-%1").arg(QLatin1String(edge))
                                  << QGradient::LinearGradient << 4 << 31 << QPointF(0, 1)
                                  << QPointF(0, 0);
    QTest::addRow("top") << "border-top" << QGradient::LinearGradient << 4 << 31 << QPointF(0, 0)
                         << QPointF(1, 0);
    QTest::addRow("bottom") << "border-bottom" << QGradient::LinearGradient << 4 << 31
                            << QPointF(1, 0) << QPointF(0, 0);
    QTest::addRow("topleft") << "border-topleft" << QGradient::RadialGradient << 3 << 25
                             << QPointF(1, 1) << QPointF(1, 1);
    QTest::addRow("topright") << "border-topright" << QGradient::RadialGradient << 3 << 25
                              << QPointF(0, 1) << QPointF(0, 1);
    QTest::addRow("bottomleft") << "border-bottomleft" << QGradient::RadialGradient << 3 << 25
                                << QPointF(1, 0) << QPointF(1, 0);
    QTest::addRow("bottomright") << "border-bottomright" << QGradient::RadialGradient << 3 << 25
                                 << QPointF(0, 0) << QPointF(0, 0);
    // Only the type is compared for an unknown key; the -1, 0 and empty points are fillers that
    // the test returns before reading.
    QTest::addRow("unknown") << "border-middle" << QGradient::NoGradient << -1 << 0 << QPointF()
                             << QPointF();
}

void tst_ShadowPainting::builtinTableHoldsEightParts()
{
    QFETCH(QString, key);
    QFETCH(QGradient::Type, type);
    QFETCH(int, stops);
    QFETCH(int, innerAlpha);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    const QGradient g = shadowGradient(key);
    QCOMPARE(g.type(), type);
    if (type == QGradient::NoGradient)
        return;
    QCOMPARE(g.stops().size(), stops);
    // In this mode the coordinates are fractions of the painted shape's bounding box, which is why
    // the expected points consist of zeros and ones.
    QCOMPARE(g.coordinateMode(), QGradient::ObjectBoundingMode);
    QCOMPARE(g.stops().first().second.alpha(), innerAlpha);
    QCOMPARE(g.stops().last().second.alpha(), 0);
    // QColor::rgb() sets the alpha byte to 0xff, so the mask removes it and leaves black as 0.
    QCOMPARE(g.stops().first().second.rgb() & 0xffffff, 0u);
    if (type == QGradient::LinearGradient) {
        // QGradient stores the coordinates itself and its subclasses add no fields, so the copy
        // held by value still has them. The type check above picks the matching subclass.
        const auto& l = static_cast<const QLinearGradient&>(g);
        QCOMPARE(l.start(), from);
        QCOMPARE(l.finalStop(), to);
    } else {
        // Centre and focal point coincide, so the corner fades evenly in all directions from the
        // dialog's corner.
        const auto& r = static_cast<const QRadialGradient&>(g);
        QCOMPARE(r.center(), from);
        QCOMPARE(r.focalPoint(), to);
        QCOMPARE(r.radius(), 1.0);
    }
}

void tst_ShadowPainting::themeReplacesTheWholeTable()
{
    // The theme names a single edge and gives it two stops instead of the built-in four, so the
    // stop count shows which table answered.
    QVERIFY(KDrawHelper::setThemeData(R"json({"KShadowBorder": {"border-left": {
        "type": "linear", "start": [0, 0], "finalStop": [1, 0],
        "stops": [[0, "rgba(0, 0, 0, 64)"], [1, "rgba(0, 0, 0, 0)"]]}}})json"));
    const QGradient left = shadowGradient(QStringLiteral("border-left"));
    QCOMPARE(left.type(), QGradient::LinearGradient);
    QCOMPARE(left.stops().size(), 2);
    // The alpha in the rgba() text is on the 0 to 255 scale: 64 is 0x40.
    QCOMPARE(left.stops().first().second.alpha(), 0x40);
    // A key the theme lacks gives the empty gradient, not the built-in one.
    QCOMPARE(shadowGradient(QStringLiteral("border-top")).type(), QGradient::NoGradient);
    // The built-in lookup ignores the theme, so it still finds the key that the themed lookup just
    // missed.
    QCOMPARE(builtinShadowGradient(QStringLiteral("border-top")).type(), QGradient::LinearGradient);
}

// The alphas follow from the stops 31, 31, 16 and 0 at 0, 0.1, 0.5 and 1. For example 0.3 lies
// half-way from 0.1 to 0.5, giving 31 - 7.5 = 23.5, cut to 23. Positions outside 0 to 1 take the
// nearest end's alpha.
void tst_ShadowPainting::interpolatesOnlyTheAlpha_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<int>("alpha");
    QTest::addRow("below the first stop") << -0.5 << 31;
    QTest::addRow("at 0") << 0.0 << 31;
    QTest::addRow("between equal stops") << 0.05 << 31;
    QTest::addRow("at 0.1") << 0.1 << 31;
    QTest::addRow("0.3 truncates 23.5") << 0.3 << 23;
    QTest::addRow("at 0.5") << 0.5 << 16;
    QTest::addRow("0.75") << 0.75 << 8;
    QTest::addRow("at 1") << 1.0 << 0;
    QTest::addRow("past the last stop") << 1.5 << 0;
}

void tst_ShadowPainting::interpolatesOnlyTheAlpha()
{
    QFETCH(double, t);
    QFETCH(int, alpha);
    // The stops differ in colour so the result shows where red, green and blue come from. At 0.75
    // the alpha is blended to 8, but the colour is (40, 50, 60) from the upper stop, not the blend
    // (25, 35, 45).
    QLinearGradient g(0, 0, 1, 0);
    g.setStops({{0.0, QColor(0, 0, 0, 31)},
                {0.1, QColor(0, 0, 0, 31)},
                {0.5, QColor(10, 20, 30, 16)},
                {1.0, QColor(40, 50, 60, 0)}});
    const QColor c = gradientColorAt(g, t);
    QCOMPARE(c.alpha(), alpha);
    // The built-in left edge must give the same alpha at each of these positions, which ties the
    // local stops to the real table.
    QCOMPARE(c.alpha(), gradientColorAt(builtinShadowGradient("border-left"), t).alpha());
    // Red, green and blue are the found stop's.
    if (t > 0.5 && t <= 1.0)
        QCOMPARE(c.rgb() & 0xffffff, QColor(40, 50, 60).rgb() & 0xffffff);
}

void tst_ShadowPainting::emptyGradientGivesTransparent()
{
    // Qt reports default stops of opaque black and white for a gradient that has none, so using
    // them here would give 255 instead of 0.
    QCOMPARE(gradientColorAt(QGradient(), 0.3).alpha(), 0);
}

void tst_ShadowPainting::leftEdgeFadesFromInnerToOuter_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("inner");
    QTest::addRow("opacity 1") << 1.0 << 0 << 31;
    QTest::addRow("opacity 1, rounded") << 1.0 << 6 << 31;
    // 31 * 0.5 = 15.5 is truncated to 15.
    QTest::addRow("opacity 0.5") << 0.5 << 0 << 15;
    QTest::addRow("opacity 0") << 0.0 << 0 << 0;
}

void tst_ShadowPainting::leftEdgeFadesFromInnerToOuter()
{
    QFETCH(double, opacity);
    QFETCH(int, radius);
    QFETCH(int, inner);
    const QImage image = render(options(kShadow, opacity), radius);
    // Row 100 is far from both corners, so the fade along the edge's length does not lower the
    // values.
    const int middle = kH / 2;
    // Lines x = 1 (outermost, t = 1) to x = s - 1 (innermost); column 0 stays empty.
    QCOMPARE(alphaAt(image, kShadow - 1, middle), inner);
    QCOMPARE(alphaAt(image, 1, middle), 0);
    QCOMPARE(alphaAt(image, 0, middle), 0);
    if (opacity == 1.0) {
        // Half-way out the band the alpha has fallen to the middle stop's region.
        const int half = alphaAt(image, 1 + kShadow / 2, middle);
        QVERIFY2(half > 0 && half < inner, qPrintable(QString::number(half)));
        // The right edge mirrors the left.
        QCOMPARE(alphaAt(image, kW - kShadow, middle), inner);
        // Column 238 mirrors column 1, just as 220 mirrors 19: each pair adds up to 239.
        QCOMPARE(alphaAt(image, kW - 2, middle), 0);
        // The top edge: innermost line y = s - 1.
        QCOMPARE(alphaAt(image, kW / 2, kShadow - 1), inner);
        QCOMPARE(alphaAt(image, kW / 2, 1), 0);
        // Nothing is painted over the dialog.
        QCOMPARE(alphaAt(image, kW / 2, kH / 2), 0);
    }
}

void tst_ShadowPainting::edgesFadeIntoTheCorners()
{
    const QImage image = render(options(), 0);
    // Along the innermost left line the colour fades from the middle value into the corner
    // gradient's colour at the ends.
    const int x = kShadow - 1;
    QCOMPARE(alphaAt(image, x, kH / 2), 31);
    // Row 21 is just below the top-left corner box. The alpha must have dropped from the middle
    // value without reaching zero.
    const int nearTop = alphaAt(image, x, kShadow + 1);
    QVERIFY2(nearTop < 31 && nearTop > 0, qPrintable(QString::number(nearTop)));
}

void tst_ShadowPainting::noBandDrawsNothing_data()
{
    QTest::addColumn<int>("width");
    QTest::addRow("0") << 0;
    QTest::addRow("negative") << -5;
}

// drawShadow stays true, so the width alone must suppress the painting. Radius 0 and radius 1 are
// both tried because radius 1 also fills corner boxes.
void tst_ShadowPainting::noBandDrawsNothing()
{
    QFETCH(int, width);
    QVERIFY(isBlank(render(options(width), 0)));
    QVERIFY(isBlank(render(options(width), 1)));
}

void tst_ShadowPainting::shortEdgeIsSkipped()
{
    // A left edge of H - s - 1 = 25 pixels is shorter than its fade of 30.
    KShadowPaintOptions o = options();
    o.rect = QRect(0, 0, kW, 46);
    // 46 - 2 * 20 leaves a host 6 pixels high, rows 20 to 25.
    o.hostRect = QRect(kShadow, kShadow, kW - 2 * kShadow, 6);
    const QImage image = render(o, 0);
    // Between the corner boxes (y 20 to 25) only the skipped edge would paint.
    QCOMPARE(alphaAt(image, kShadow - 1, 22), 0);
    // The top edge is long enough for its fade and is still painted, so the zero above is not due
    // to an empty image.
    QCOMPARE(alphaAt(image, kW / 2, kShadow - 1), 31);
}

void tst_ShadowPainting::radiusOneFillsSquareCorners()
{
    const QImage image = render(options(), 1);
    // Top-left box (1, 1, s - 1, s - 1), filled from (2, 2): darkest at the dialog's corner.
    QCOMPARE(alphaAt(image, 1, 1), 0);
    const int corner = alphaAt(image, kShadow - 1, kShadow - 1);
    // 25 is the corner gradient's first stop; the range allows for a pixel slightly off its
    // centre.
    QVERIFY2(corner >= 20 && corner <= 25, qPrintable(QString::number(corner)));
    QVERIFY(alphaAt(image, 3, 3) < corner);
    // Square: nothing inside the dialog's own corner.
    QCOMPARE(alphaAt(image, kShadow + 1, kShadow + 1), 0);
    // Bottom-right box, also square.
    QVERIFY(alphaAt(image, kW - kShadow, kH - kShadow) > 0);
    // Pixel (218, 178) is one step inside the host's last pixel, (219, 179).
    QCOMPARE(alphaAt(image, kW - kShadow - 2, kH - kShadow - 2), 0);
}

void tst_ShadowPainting::radiusTwoAndMoreRoundTheCorners_data()
{
    QTest::addColumn<int>("radius");
    QTest::addRow("2") << 2;
    QTest::addRow("8") << 8;
}

void tst_ShadowPainting::radiusTwoAndMoreRoundTheCorners()
{
    QFETCH(int, radius);
    const QImage image = render(options(), radius);
    // The dialog's corner point lies outside its rounded outline: the shadow shows there.
    QVERIFY(alphaAt(image, kShadow, kShadow) > 0);
    QVERIFY(alphaAt(image, kW - kShadow - 1, kH - kShadow - 1) > 0);
    // Inside the rounded outline nothing is painted.
    QCOMPARE(alphaAt(image, kShadow + radius, kShadow + radius), 0);
    // Round, not square: far out on the diagonal the pie has ended.
    QCOMPARE(alphaAt(image, 2, 2), 0);
    // The corner's inner colour is the top edge's at 0, times 0.6.
    int darkest = 0;
    // Walks the diagonal outwards from the dialog's corner (20, 20) to (1, 1) and keeps the
    // highest alpha.
    for (int d = 0; d < kShadow; ++d)
        darkest = qMax(darkest, alphaAt(image, kShadow - d, kShadow - d));
    // 31 * 0.6 = 18.6 gives the upper bound of 18.
    QVERIFY2(darkest <= 18 && darkest >= 10, qPrintable(QString::number(darkest)));
}

void tst_ShadowPainting::activeFrameUsesTwoColours()
{
    KShadowPaintOptions o = options();
    o.drawShadow = false;
    o.activeFrame = true;
    // The host starts at row 20, so row 30 lies beside the title and row 80 well below it; the
    // left side is checked at both.
    o.titleHeight = 30;
    const QImage image = render(o, 4);
    // The path runs along x, x + w, y, y + h of the host rect shrunk by one: the host's own
    // left/top and right/bottom pixel lines.
    const QRect f = o.hostRect;
    // QColor built from a pixel value ignores its alpha, so these lines compare colour only.
    QCOMPARE(QColor(image.pixel(f.center().x(), f.bottom())), QColor("#c05c20"));
    QCOMPARE(QColor(image.pixel(f.right(), f.top() + 60)), QColor("#c05c20"));
    QCOMPARE(QColor(image.pixel(f.left(), f.top() + 60)), QColor("#c05c20"));
    QCOMPARE(QColor(image.pixel(f.center().x(), f.top())), QColor("#dedee0"));
    QCOMPARE(QColor(image.pixel(f.left(), f.top() + 10)), QColor("#dedee0"));
    QCOMPARE(alphaAt(image, kShadow - 1, kH / 2), 0);
}

void tst_ShadowPainting::plainFrameUsesTheNormalColour()
{
    KShadowPaintOptions o = options();
    o.plainFrame = true;
    const QImage image = render(o, 4);
    const QRect f = o.hostRect.adjusted(0, 0, -1, -1);
    // The shadow is on here as well, but it stops at column 19, so column 20 shows the frame
    // colour alone.
    QCOMPARE(QColor(image.pixel(f.left(), f.center().y())), QColor("#dedee0"));
    // No frame at all when neither kind is asked for.
    QCOMPARE(alphaAt(render(options(), 4), f.left(), f.center().y()), 0);
}

void tst_ShadowPainting::themeColoursTheFrame()
{
    QVERIFY(KDrawHelper::setThemeData(R"json({"KMainwindow": {"mainborder": "#102030"}})json"));
    KShadowPaintOptions o = options();
    o.drawShadow = false;
    o.plainFrame = true;
    const QImage image = render(o, 0);
    const QRect f = o.hostRect.adjusted(0, 0, -1, -1);
    // Without the theme this pixel would be the #dedee0 seen in the previous test.
    QCOMPARE(QColor(image.pixel(f.left(), f.center().y())), QColor("#102030"));
}

void tst_ShadowPainting::borderWidgetPaintsItsOption()
{
    TestDialog dialog(4);
    // 200 x 160, so that a band of 20 on each side makes the border widget exactly the 240 x 200
    // of the other tests.
    dialog.resize(kW - 2 * kShadow, kH - 2 * kShadow);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* border = qobject_cast<KxPdfRadiusShadowBorder*>(dialog.shadowBorder());
    QVERIFY(border);
    // Retries until the border is shown, since it need not be visible at the moment the dialog is
    // exposed.
    QTRY_VERIFY(border->isVisible());
    QCOMPARE(border->size(), QSize(kW, kH));
    const QImage image = border->grab().toImage();
    // Also fixes the pixel positions: a grab enlarged by a device pixel ratio would put other
    // pixels at the coordinates below.
    QCOMPARE(image.size(), QSize(kW, kH));
    QCOMPARE(alphaAt(image, kShadow - 1, kH / 2), 31);
    QCOMPARE(alphaAt(image, 1, kH / 2), 0);
}

FOLIO_TEST_MAIN(tst_ShadowPainting)
#include "tst_shadowpainting.moc"
