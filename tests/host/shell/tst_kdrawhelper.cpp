// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kdrawhelper.h"

#include "foliotest.h"

namespace {
// The macro has to expand to a string literal, because it is joined to the file name at compile
// time.
const QString kTheme = QStringLiteral(FOLIO_SHELL_TEST_DATA "/theme.json");
}

// Tests the theme lookups, the icon loader and the path helper. The theme is static, so tests that
// need one load it themselves and cleanup() removes it after each test.
class tst_KDrawHelper : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void stringToColorReadsTheThemeForms_data();
    void stringToColorReadsTheThemeForms();
    void withoutAThemeEveryLookupAnswersTheDefault_data();
    void withoutAThemeEveryLookupAnswersTheDefault();
    void themeColoursWinOverTheDefault_data();
    void themeColoursWinOverTheDefault();
    void themeGradientsAreRead();
    void brokenThemesAreRefused();
    void loadIconFindsTheNamedIcons_data();
    void loadIconFindsTheNamedIcons();
    void loadIconGivesTheHoverStateAfterASemicolon();
    void styleSheetIconsExist_data();
    void styleSheetIconsExist();
    void boundPathRoundsOnlyTheRequestedCorners();
};

void tst_KDrawHelper::cleanup()
{
    // withoutAThemeEveryLookupAnswersTheDefault depends on this: a theme left over from another
    // test would answer its lookups.
    KDrawHelper::clearTheme();
}

void tst_KDrawHelper::stringToColorReadsTheThemeForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QColor>("expected");
    // Eight digits are read as red, green, blue, alpha, so 1f at the end is alpha 31. QColor's own
    // eight-digit form puts alpha first and would read the same text differently.
    QTest::addRow("eight digits: black, alpha 31") << "#0000001f" << true << QColor(0, 0, 0, 31);
    QTest::addRow("eight digits: alpha last")
        << "#10203040" << true << QColor(0x10, 0x20, 0x30, 0x40);
    QTest::addRow("eight digits: transparent") << "#00000000" << true << QColor(0, 0, 0, 0);
    QTest::addRow("#RRGGBB") << "#dedee0" << true << QColor(0xde, 0xde, 0xe0);
    QTest::addRow("mixed case") << "#FfFfFf" << true << QColor(255, 255, 255);
    QTest::addRow("#RGB") << "#f00" << true << QColor(255, 0, 0);
    QTest::addRow("rgb()") << "rgb(79, 93, 121)" << true << QColor(79, 93, 121);
    QTest::addRow("rgba() 0..255") << "rgba(183,191,208,51)" << true << QColor(183, 191, 208, 51);
    // An alpha written with a decimal point is a fraction of 255: 0.5 gives 127.5, rounded to 128.
    // The row above has a whole number, 51, which is taken as it is.
    QTest::addRow("rgba() 0..1") << "rgba(0, 0, 0, 0.5)" << true << QColor(0, 0, 0, 128);
    QTest::addRow("RGBA upper case") << "RGBA(1,2,3,4)" << true << QColor(1, 2, 3, 4);
    QTest::addRow("spaces round") << "  #000000  " << true << QColor(0, 0, 0);
    QTest::addRow("named") << "white" << true << QColor(255, 255, 255);
    QTest::addRow("empty") << "" << false << QColor();
    // Five digits match none of the accepted lengths; the text is refused, not padded.
    QTest::addRow("five digits") << "#12345" << false << QColor();
    QTest::addRow("not hex") << "#gg0000" << false << QColor();
    QTest::addRow("channel too big") << "rgb(256, 0, 0)" << false << QColor();
    // The number of channels must fit the prefix: four values after rgb and three after rgba are
    // both refused.
    QTest::addRow("rgb with four") << "rgb(1, 2, 3, 4)" << false << QColor();
    QTest::addRow("rgba with three") << "rgba(1, 2, 3)" << false << QColor();
    // As a fraction, alpha may not exceed 1. It is refused, not clamped, and the same goes for a
    // channel of 256.
    QTest::addRow("alpha above one") << "rgba(1, 2, 3, 1.5)" << false << QColor();
    QTest::addRow("words") << "no colour" << false << QColor();
}

void tst_KDrawHelper::stringToColorReadsTheThemeForms()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QColor, expected);
    const QColor c = KDrawHelper::stringToColor(text);
    // Validity is checked separately because an invalid QColor reports the same rgba() as opaque
    // black, so "" would otherwise look like #000000.
    QCOMPARE(c.isValid(), valid);
    if (valid)
        QCOMPARE(c.rgba(), expected.rgba());
}

void tst_KDrawHelper::withoutAThemeEveryLookupAnswersTheDefault_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QColor>("def");
    QTest::addRow("main border") << "KMainwindow"
                                 << "mainborder" << QColor(0xde, 0xde, 0xe0);
    QTest::addRow("active border") << "KMainwindow"
                                   << "mainborder-active" << QColor(0xc0, 0x5c, 0x20);
    QTest::addRow("dialog background") << "KxPdfDialog"
                                       << "background" << QColor(255, 255, 255, 255);
    QTest::addRow("dialog border") << "KxPdfDialog"
                                   << "border" << QColor(183, 191, 208, 51);
    QTest::addRow("combo list") << "KComboBox-pdf"
                                << "scroll-handle" << QColor(230, 230, 230);
    // An invalid default comes back invalid, so a caller can use it to find out whether the theme
    // has an entry.
    QTest::addRow("invalid default stays invalid") << "KMainwindow"
                                                   << "mainborder" << QColor();
}

void tst_KDrawHelper::withoutAThemeEveryLookupAnswersTheDefault()
{
    QFETCH(QString, cls);
    QFETCH(QString, key);
    QFETCH(QColor, def);
    // Checks the precondition first: with a theme loaded, the lookups below would prove nothing
    // about the defaults.
    QVERIFY(!KDrawHelper::hasThemeClass(cls));
    const QColor c = KDrawHelper::getColorFromTheme(cls, key, def, true);
    QCOMPARE(c.isValid(), def.isValid());
    if (def.isValid())
        QCOMPARE(c.rgba(), def.rgba());
    // Called without a default gradient, the lookup reports a missing entry as NoGradient.
    QCOMPARE(KDrawHelper::getGradientFromTheme(QStringLiteral("KShadowBorder"), key).type(),
             QGradient::NoGradient);
}

// The expected colours repeat entries of the theme file loaded by the test, so the two must be
// changed together.
void tst_KDrawHelper::themeColoursWinOverTheDefault_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("searchCommon");
    QTest::addColumn<QColor>("expected");
    // The test passes the same 1, 2, 3 as its default. A row that expects def therefore says that
    // the theme gave no usable colour.
    const QColor def(1, 2, 3);
    QTest::addRow("eight digits") << "KMainwindow"
                                  << "mainborder" << true << QColor(0x10, 0x20, 0x30, 0xff);
    QTest::addRow("rgb") << "KMainwindow"
                         << "mainborder-active" << true << QColor(192, 92, 32);
    QTest::addRow("rgba fraction") << "KxPdfDialog"
                                   << "background" << true << QColor(255, 255, 255, 128);
    QTest::addRow("absent key") << "KxPdfDialog"
                                << "border" << true << def;
    // An entry that exists but cannot be read as a colour counts as absent and gives the default.
    QTest::addRow("not a colour") << "KxPdfDialog"
                                  << "broken" << true << def;
    // The class itself lacks this key, and the answer comes from the Common class. The next row
    // asks for the same key without that search and gets the default.
    QTest::addRow("from Common") << "KxPdfDialog"
                                 << "text" << true << QColor(0x33, 0x33, 0x33);
    QTest::addRow("Common not asked") << "KxPdfDialog"
                                      << "text" << false << def;
    QTest::addRow("absent class") << "KLineEdit"
                                  << "text" << false << def;
}

void tst_KDrawHelper::themeColoursWinOverTheDefault()
{
    QFETCH(QString, cls);
    QFETCH(QString, key);
    QFETCH(bool, searchCommon);
    QFETCH(QColor, expected);
    QVERIFY(KDrawHelper::loadTheme(kTheme));
    QCOMPARE(KDrawHelper::getColorFromTheme(cls, key, QColor(1, 2, 3), searchCommon).rgba(),
             expected.rgba());
}

void tst_KDrawHelper::themeGradientsAreRead()
{
    QVERIFY(KDrawHelper::loadTheme(kTheme));
    QVERIFY(KDrawHelper::hasThemeClass(QStringLiteral("KShadowBorder")));
    const QGradient left = KDrawHelper::getGradientFromTheme(QStringLiteral("KShadowBorder"),
                                                             QStringLiteral("border-left"));
    QCOMPARE(left.type(), QGradient::LinearGradient);
    // In this mode the coordinates are fractions of the painted shape, so the points (0, 1) and
    // (0, 0) below run from its bottom edge to its top.
    QCOMPARE(left.coordinateMode(), QGradient::ObjectMode);
    // The cast is valid only after the type check above. It works on the plain QGradient returned
    // by value because Qt's gradient subclasses keep their data in the base class.
    const auto& linear = static_cast<const QLinearGradient&>(left);
    QCOMPARE(linear.start(), QPointF(0, 1));
    QCOMPARE(linear.finalStop(), QPointF(0, 0));
    QCOMPARE(left.stops().size(), 3);
    QCOMPARE(left.stops().at(0).second.rgba(), QColor(0, 0, 0, 31).rgba());
    QCOMPARE(left.stops().at(1).first, 0.5);

    const QGradient corner = KDrawHelper::getGradientFromTheme(QStringLiteral("KShadowBorder"),
                                                               QStringLiteral("border-topleft"));
    QCOMPARE(corner.type(), QGradient::RadialGradient);
    QCOMPARE(static_cast<const QRadialGradient&>(corner).center(), QPointF(1, 1));
    QCOMPARE(static_cast<const QRadialGradient&>(corner).focalPoint(), QPointF(1, 1));

    // Stands in for an entry that cannot be used. The call further down shows that "border-bad"
    // gives NoGradient without a default, so the linear type seen for it here comes from def.
    QLinearGradient def(0, 0, 5, 5);
    for (const char* key : {"border-bad", "border-right"})
        QCOMPARE(KDrawHelper::getGradientFromTheme(QStringLiteral("KShadowBorder"),
                                                   QString::fromLatin1(key), def)
                     .type(),
                 QGradient::LinearGradient);
    QCOMPARE(KDrawHelper::getGradientFromTheme(QStringLiteral("KShadowBorder"),
                                               QStringLiteral("border-bad"))
                 .type(),
             QGradient::NoGradient);
}

void tst_KDrawHelper::brokenThemesAreRefused()
{
    QVERIFY(KDrawHelper::loadTheme(kTheme));
    QVERIFY(!KDrawHelper::setThemeData("{ not json"));
    // Well-formed JSON is not enough: the top level must be an object, and an array is refused.
    QVERIFY(!KDrawHelper::setThemeData("[1, 2]"));
    // A failed load must leave the current theme as it was, so reading and checking have to come
    // before any replacement.
    QVERIFY(!KDrawHelper::loadTheme(QStringLiteral("/nonexistent/theme.json")));
    // The loaded theme stays.
    QVERIFY(KDrawHelper::hasThemeClass(QStringLiteral("KMainwindow")));
}

void tst_KDrawHelper::loadIconFindsTheNamedIcons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addRow("deletepagetip") << "deletepagetip" << true;
    QTest::addRow("p_watermark_help") << "p_watermark_help" << true;
    QTest::addRow("replace tip normal") << "pdf_replacepage_tip_normal" << true;
    QTest::addRow("replace tip hover") << "pdf_replacepage_tip_hover" << true;
    // A full resource path is accepted in place of a bare icon name.
    QTest::addRow("resource path") << ":/icons/16x16/Help.png" << true;
    QTest::addRow("unknown") << "no_such_icon" << false;
    QTest::addRow("empty") << "" << false;
}

void tst_KDrawHelper::loadIconFindsTheNamedIcons()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    const QIcon icon = KDrawHelper::loadIcon(name);
    QCOMPARE(!icon.isNull(), found);
    // A QIcon can be non-null and still have no image, for example when its file cannot be read,
    // so a pixmap is requested as well.
    if (found)
        QVERIFY(!icon.pixmap(16, 16).isNull());
}

void tst_KDrawHelper::loadIconGivesTheHoverStateAfterASemicolon()
{
    // The first name supplies the normal state and the one after the semicolon the hover state,
    // which Qt calls Active. The blank after the semicolon is part of the test and must be
    // ignored.
    const QIcon icon = KDrawHelper::loadIcon(
        QStringLiteral("pdf_replacepage_tip_normal; pdf_replacepage_tip_hover"));
    QVERIFY(!icon.isNull());
    const QImage normal = icon.pixmap(16, 16, QIcon::Normal).toImage();
    const QImage active = icon.pixmap(16, 16, QIcon::Active).toImage();
    // If the second name were dropped, QIcon would draw the Active state from the normal image and
    // the two would match.
    QVERIFY(normal != active);
}

void tst_KDrawHelper::styleSheetIconsExist_data()
{
    QTest::addColumn<QString>("path");
    // Paths like these are plain strings, so a missing or renamed resource shows up only at run
    // time and the build does not notice it.
    const char* const paths[] = {
        ":/shared/icons/dialogbox_close_m_16.svg",
        ":/shared/icons/dialogbox_close_m_16_hover.svg",
        ":/shared/icons/dialogbox_close_m_16_click.svg",
        ":/shared/icons/combobox_stroke_downarrow_s_16.svg",
        ":/shared/icons/combobox_stroke_downarrow_s_16_disable.svg",
        ":/shared/icons/combobox_stroke_uparrow_s_16.svg",
        ":/shared/icons/spinbox_stroke_uparrow_l_8.svg",
        ":/shared/icons/spinbox_stroke_uparrow_l_8_disable.svg",
        ":/shared/icons/spinbox_stroke_downarrow_l_8.svg",
        ":/shared/icons/spinbox_stroke_downarrow_l_8_disable.svg",
        ":/shared/icons/radiobutton_highlight_m_16_selected.svg",
        ":/shared/icons/radiobutton_highlight_m_16_selected_hover.svg",
        ":/shared/icons/radiobutton_highlight_m_16_selected_click.svg",
        ":/shared/icons/radiobutton_m_16_unselected.svg",
        ":/shared/icons/radiobutton_m_16_unselected_hover.svg",
        ":/shared/icons/radiobutton_m_16_unselected_click.svg",
        ":/icons_svg/32x32/Pdf_Link_NewWarning.svg",
        ":/icons_svg/32x32/Pdf_ExportFile_Fail.svg",
        ":/icons/16x16/Help.png",
    };
    // addRow takes a printf format, so the path is passed as an argument and a percent sign in it
    // could do no harm.
    for (const char* p : paths)
        QTest::addRow("%s", p) << QString::fromLatin1(p);
}

void tst_KDrawHelper::styleSheetIconsExist()
{
    QFETCH(QString, path);
    QVERIFY(QFile::exists(path));
    // Loading an SVG into a QImage needs Qt's SVG image plugin. Without it the file exists, as
    // checked above, but the image is null.
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QVERIFY(image.width() >= 8);
}

void tst_KDrawHelper::boundPathRoundsOnlyTheRequestedCorners()
{
    const QRectF r(0, 0, 100, 50);
    const QPainterPath round = KDrawHelper::getBoundPath(r, 4, 0);
    QCOMPARE(round.boundingRect(), r);
    // With radius 4 the corner's arc is centred on (4, 4). The point (0.3, 0.3) lies about 5.2
    // away from it, outside the arc, so it is cut off.
    QVERIFY(!round.contains(QPointF(0.3, 0.3)));
    QVERIFY(round.contains(QPointF(50, 25)));
    // The flag squares off one corner only: the same point is now inside, while its mirror image
    // at the top right is still cut off.
    const QPainterPath squareTopLeft = KDrawHelper::getBoundPath(r, 4, KDrawHelper::SquareTopLeft);
    QVERIFY(squareTopLeft.contains(QPointF(0.3, 0.3)));
    QVERIFY(!squareTopLeft.contains(QPointF(99.7, 0.3)));
    // Radius 0 gives the plain rectangle, so even a point 0.3 from the bottom right corner is
    // inside.
    const QPainterPath plain = KDrawHelper::getBoundPath(r, 0, 0);
    QVERIFY(plain.contains(QPointF(99.7, 49.7)));
    // An empty rectangle gives an empty path, even when a radius is asked for.
    QVERIFY(KDrawHelper::getBoundPath(QRectF(), 4).isEmpty());
}

FOLIO_TEST_MAIN(tst_KDrawHelper)
#include "tst_kdrawhelper.moc"
