// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ui/kdpiscaling.h"
#include "ui/kwidgetstyles.h"

#include "foliotest.h"
#include "kdrawhelper.h"
#include "kfeatureconfig.h"

#include <functional>

namespace {

// Every builder by name, called the way the dialogs call it.
QString build(const QString& name)
{
    // The table is built once, but each entry is a lambda that calls its builder only when
    // invoked. A sheet therefore reflects the display factor, theme and feature flags in force at
    // that moment, not those of the first use.
    static const QHash<QString, std::function<QString()>> builders = {
        {"cancel", [] { return cancelButtonStyle(true); }},
        {"cancel unscaled", [] { return cancelButtonStyle(false); }},
        {"gray", [] { return grayButtonStyle(14); }},
        {"close", [] { return closeButtonStyle(); }},
        {"combo", [] { return comboBoxStyle(true); }},
        {"lineedit", [] { return lineEditStyle(true, 22, 4, 5); }},
        {"lineedit unscaled", [] { return lineEditStyle(false, 22, 4, 5); }},
        {"contextmenu", [] { return contextMenuStyle(); }},
        {"menu", [] { return menuStyle(true, 0, 12, 6, 30, 1, 4, 12, false); }},
        {"menu fixed", [] { return menuStyle(false, 2, 12, 6, 30, 1, 4, 12, true); }},
        {"ok", [] { return okButtonStyle(true); }},
        {"blue", [] { return blueButtonStyle(true, 52); }},
        {"blue unscaled", [] { return blueButtonStyle(false, 52); }},
        {"label", [] { return labelStyle(20, QStringLiteral("#999999")); }},
        {"radio", [] { return radioButtonStyle(true); }},
        {"spin", [] { return spinBoxStyle(true); }},
    };
    // A name missing from the table yields an empty std::function, and calling that throws
    // std::bad_function_call. The builder strings in the data rows must match the keys exactly.
    return builders.value(name)();
}

// Expected cancel sheet at factor 1.0. The scaled rows are made from it by replacing its three
// lengths, 1px, 3px and 14px, so a length added here needs a matching replacement there.
const char* const kCancelAt1 =
    "QPushButton{border-radius:3px;border:1px solid rgba(54,66,90,67); "
    "background-color:rgba(255,255,255,255);font-size:14px;color:rgba(102,102,102,255);"
    "font-family:Microsoft YaHei;}QPushButton:pressed{background: rgba(229,229,229,255);}"
    "QPushButton:hover:!pressed{background: rgba(242,242,242,255);}"
    "QPushButton:checked{background: rgba(229,229,229,255);}"
    "QPushButton:disabled{font-color: rgba(153,153,153,255);}";

// Takes numbers that are already scaled. The border width goes into all four states and the
// padding into both sides, since arg() replaces each occurrence of a marker.
QString grayAt(int font, int border, int radius, int padding)
{
    return QStringLiteral("QPushButton{font-family: Microsoft YaHei;font-size: %1px;"
                          "color: rgba(54,66,90,255);background: rgba(255,255,255,255);"
                          "border: %2px solid rgba(215,217,222,255);border-radius: %3px;"
                          "padding-left: %4px;padding-right: %4px;}"
                          "QPushButton:hover:!pressed{background: rgba(237,240,242,255);"
                          "border: %2px solid rgba(185,189,198,255);}"
                          "QPushButton:pressed{background: rgba(232,235,239,255);"
                          "border: %2px solid rgba(175,179,189,255);}"
                          "QPushButton:disabled{background: rgba(255,255,255,255);"
                          "border: %2px solid rgba(225,229,236,255);color: rgba(183,191,208,255);}")
        .arg(font)
        .arg(border)
        .arg(radius)
        .arg(padding);
}

// Returns a template, not a finished sheet: %4 to %6 are still open and are filled by
// lineEditWith().
QString lineEditAt(int font, int border, int radius)
{
    // height, padding are inserted as passed; only the px scaler may change them.
    return QStringLiteral(
               "QLineEdit{color:rgba(54,66,90,255);font-size:%1px;height:%4px;"
               "border:%2px solid rgba(215,217,222,255);border-radius:%3px;"
               "background-color:rgba(255,255,255,255);padding-left:%5px;padding-right:%5px;"
               "padding-top:%6px;padding-bottom:%6px;}"
               "QLineEdit:!enabled{color:rgba(153,153,153,255);}"
               "QLineEdit[Style=\"Error\"]{border:%2px solid rgba(238,84,75,255);"
               "background-color:rgba(254,236,235,255);}"
               "QLineEdit[Style=\"Placeholder\"]{border:%2px solid rgba(215,217,222,255);"
               "color:rgba(139,149,168,255);background-color:rgba(255,255,255,255);}")
        .arg(font)
        .arg(border)
        .arg(radius);
}

// Expected line edit sheet for lengths that are already scaled, completed in two stages.
QString lineEditWith(int font, int border, int radius, int height, int hPad, int vPad)
{
    // arg() fills the lowest marker still present, so these calls land on %4, %5 and %6 in that
    // order. Swapping them would exchange the height and the paddings.
    return lineEditAt(font, border, radius).arg(height).arg(hPad).arg(vPad);
}

// The border's 1px is the only length in this sheet, so it alone shows how the builder treats the
// display factor.
const char* const kContextMenuAt1 =
    "QMenu{color:rgba(36,47,68,255);background:rgba(255,255,255,255);"
    "border: 1px solid rgba(159,171,193,38);}QMenu::item{color:rgba(36,47,68,255);}"
    "QMenu::item:selected{color:rgba(36,47,68,255);background-color:rgba(79,93,121,41);}"
    "QMenu::item:hover{color:rgba(36,47,68,255);background:rgba(79,93,121,20);}"
    "QMenu::item:disabled{color:rgba(184,184,187,255);background:rgba(255,255,255,255);}";

// Only radius and font size vary; the border widths are 0px and remain so at any factor.
QString okAt(int radius, int font)
{
    return QStringLiteral("QPushButton{background-color:rgba(65,127,249,255);border-style: outset;"
                          "border-radius: %1px;border-width: 0px;color:rgba(255,255,255,255);"
                          "font-family: Microsoft YaHei;font-size: %2px;}"
                          "QPushButton:hover:!pressed{background-color: rgba(96,141,250,255);"
                          "border-style: outset;border-width: 0px;}"
                          "QPushButton:hover:pressed{background-color: rgba(31,114,241,255);"
                          "border-style: outset;border-width: 0px;}"
                          "QPushButton:disabled{background-color: rgba(179,204,250,255);"
                          "border-style: outset;border-width: 0px;color: rgba(255,255,255,255);}")
        .arg(radius)
        .arg(font);
}

// The grey is the colour that build() passes to labelStyle(), used for both the normal and the
// disabled state. The Warning colour is fixed in the sheet and does not follow that argument.
QString labelAt(int font)
{
    return QStringLiteral("QLabel{font-size: %1px;color: #999999;}QLabel:disabled {color: "
                          "#999999;}QLabel[Style=\"Warning\"] {color: #F2923D;}")
        .arg(font);
}

// There is no px length in this sheet. The 16 in the icon names is not followed by px, so the same
// text is expected at 1.0 and at 1.5.
const char* const kClose =
    "QPushButton{border:none;image: url(:/shared/icons/dialogbox_close_m_16.svg); "
    "background:rgba(0,0,0,0);}QPushButton:hover:!pressed{border:none;image: "
    "url(:/shared/icons/dialogbox_close_m_16_hover.svg); background:rgba(0,0,0,0);}"
    "QPushButton:pressed{border:none;image: "
    "url(:/shared/icons/dialogbox_close_m_16_click.svg);background:rgba(0,0,0,0);}";

} // namespace

// Lets QMargins pass through QVariant for the margins column of scalesMarginsAndSizes_data(). The
// declaration has to be at global scope.
Q_DECLARE_METATYPE(QMargins)

class tst_StyleBuilders : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() before and cleanup() after each data row, so a factor, theme or flag set
    // by one row does not reach the next.
    void init();
    void cleanup();

    void scalesIntegersOnlyOnHighDpi_data();
    void scalesIntegersOnlyOnHighDpi();
    void scalesMarginsAndSizes_data();
    void scalesMarginsAndSizes();
    void scalesPixelLengthsRounded_data();
    void scalesPixelLengthsRounded();
    void leavesSheetsAloneBelowTheThreshold();

    void buildsExactSheets_data();
    void buildsExactSheets();
    void buildsSheetsHoldingTheseRules_data();
    void buildsSheetsHoldingTheseRules();

    void readsColoursFromTheTheme();
    void completesTheComboBoxFromDefaults();
    void specializedStylePaintsTheBlueButtonRed();
    void specializedStyleReadsTheStandAloneOkClass();
};

// Puts the three global inputs of the builders into a known state. The fixed factor of 1.0 keeps
// the results independent of the screen the test runs on.
void tst_StyleBuilders::init()
{
    KDrawHelper::clearTheme();
    KFeatureConfig::clear();
    setDisplayFactorOverride(1.0);
}

void tst_StyleBuilders::cleanup()
{
    setDisplayFactorOverride(0);
    KDrawHelper::clearTheme();
    KFeatureConfig::clear();
}

// Scaling starts between 1.15, where 10 stays 10, and 1.2, where it becomes 12. From there the
// product is cut toward zero: 22 * 1.25 = 27.5 gives 27, and -3 * 1.5 = -4.5 gives -4, not -5.
void tst_StyleBuilders::scalesIntegersOnlyOnHighDpi_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("scaled");
    QTest::addColumn<bool>("highDpi");
    QTest::addRow("1.0") << 1.0 << 4 << 4 << false;
    QTest::addRow("1.15 stays") << 1.15 << 10 << 10 << false;
    QTest::addRow("1.2 scales") << 1.2 << 10 << 12 << true;
    QTest::addRow("1.25 truncates 2.5") << 1.25 << 2 << 2 << true;
    QTest::addRow("1.25 of 4") << 1.25 << 4 << 5 << true;
    QTest::addRow("1.25 of 22") << 1.25 << 22 << 27 << true;
    QTest::addRow("1.5 of 4") << 1.5 << 4 << 6 << true;
    // 1.5 is cut back to 1, so an integer of 1 does not grow at this factor, while the px scaler
    // turns the same 1px into 2px.
    QTest::addRow("1.5 of 1") << 1.5 << 1 << 1 << true;
    QTest::addRow("1.5 of -3") << 1.5 << -3 << -4 << true;
}

void tst_StyleBuilders::scalesIntegersOnlyOnHighDpi()
{
    QFETCH(double, factor);
    QFETCH(int, value);
    QFETCH(int, scaled);
    QFETCH(bool, highDpi);
    setDisplayFactorOverride(factor);
    QCOMPARE(displayFactor(), factor);
    // Checked separately from the scaled value because some rows, such as 2 at 1.25, are high DPI
    // and still come out unchanged.
    QCOMPARE(isHighDpi(), highDpi);
    QCOMPARE(dpiScaledInt(value), scaled);
}

// Sides and dimensions follow the truncating integer rule: at 1.25 the margin 22 becomes 27.5 and
// then 27, and the height 174 becomes 217.5 and then 217. The 24 and the 380 scale exactly to 30
// and 475.
void tst_StyleBuilders::scalesMarginsAndSizes_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<QSize>("size");
    QTest::addRow("1.0") << 1.0 << QMargins(24, 22, 24, 22) << QSize(380, 174);
    QTest::addRow("1.25") << 1.25 << QMargins(30, 27, 30, 27) << QSize(475, 217);
    QTest::addRow("1.5") << 1.5 << QMargins(36, 33, 36, 33) << QSize(570, 261);
}

void tst_StyleBuilders::scalesMarginsAndSizes()
{
    QFETCH(double, factor);
    QFETCH(QMargins, margins);
    QFETCH(QSize, size);
    setDisplayFactorOverride(factor);
    QCOMPARE(scaleMarginsForDpi(QMargins(24, 22, 24, 22)), margins);
    QCOMPARE(scaleSizeForDpi(QSize(380, 174)), size);
}

// Unlike the integer scaler, this one rounds to nearest with halves going up, and it touches only
// digits directly followed by px. Colour parts, percentages and bare numbers must come through
// unchanged.
void tst_StyleBuilders::scalesPixelLengthsRounded_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("scaled");
    QTest::addRow("empty") << "" << 1.5 << "";
    QTest::addRow("font 1.5") << "font-size:12px;" << 1.5 << "font-size:18px;";
    QTest::addRow("height 1.5") << "height:22px" << 1.5 << "height:33px";
    // 2 * 1.25 = 2.5 becomes 3 here, whereas dpiScaledInt() turns the same input into 2.
    QTest::addRow("rounds 2.5 up") << "border:2px" << 1.25 << "border:3px";
    QTest::addRow("rounds 1.25 down") << "1px solid" << 1.25 << "1px solid";
    QTest::addRow("colours stay") << "border:1px solid #D7D9DE;background:rgba(0,0,0,0);" << 1.5
                                  << "border:2px solid #D7D9DE;background:rgba(0,0,0,0);";
    QTest::addRow("percent stays") << "width:50%;top:10px" << 2.0 << "width:50%;top:20px";
    // No separator stands between the first two lengths, so the search has to resume right after a
    // replaced length.
    QTest::addRow("adjacent lengths") << "1px2px 3px" << 2.0 << "2px4px 6px";
    // 13.5 becomes 14 and 148.5 becomes 149. Both results have one digit more than their source,
    // so text after a replacement shifts and must still be found and copied correctly.
    QTest::addRow("growing digits") << "a:9px;b:99px;" << 1.5 << "a:14px;b:149px;";
    // A factor below 1 is applied as well; this function has no threshold of its own.
    QTest::addRow("shrinking") << "a:100px" << 0.5 << "a:50px";
    QTest::addRow("no unit") << "font-weight:700" << 1.5 << "font-weight:700";
    QTest::addRow("ends in px") << "x 10px" << 1.5 << "x 15px";
}

void tst_StyleBuilders::scalesPixelLengthsRounded()
{
    QFETCH(QString, sheet);
    QFETCH(double, factor);
    QFETCH(QString, scaled);
    // The factor is passed directly, so the override of 1.0 from init() has no influence on the
    // result.
    QCOMPARE(scaleStyleSheetPx(sheet, factor), scaled);
}

// Covers the variant that takes the factor from the display and applies the high DPI threshold
// before changing the sheet.
void tst_StyleBuilders::leavesSheetsAloneBelowTheThreshold()
{
    const QString sheet = QStringLiteral("QLabel{font-size:12px;}");
    setDisplayFactorOverride(1.0);
    QCOMPARE(scaleStyleSheetForDpi(sheet), sheet);
    // Just under the threshold. If it were applied, 12 * 1.19 = 14.28 would give 14px.
    setDisplayFactorOverride(1.19);
    QCOMPARE(scaleStyleSheetForDpi(sheet), sheet);
    setDisplayFactorOverride(1.5);
    QCOMPARE(scaleStyleSheetForDpi(sheet), QStringLiteral("QLabel{font-size:18px;}"));
}

// The rows record which rounding each builder uses. Cancel, line edit and OK round their px
// lengths, while gray and context menu truncate. The factors 1.25 and 1.5 are useful because they
// produce fractions that tell the two rules apart.
void tst_StyleBuilders::buildsExactSheets_data()
{
    QTest::addColumn<QString>("builder");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("sheet");

    const QString cancel1 = QLatin1String(kCancelAt1);
    QTest::addRow("cancel 1.0") << "cancel" << 1.0 << cancel1;
    // 3.75 rounds to 4 and 17.5 to 18, while the 1px border stays because 1.25 rounds to 1.
    QTest::addRow("cancel 1.25") << "cancel" << 1.25
                                 << QString(cancel1).replace("3px", "4px").replace("14px", "18px");
    // The lengths become 4.5, 1.5 and 21, rounded to 5, 2 and 21. The order of the replacements
    // matters: 1px must be handled before 14px turns into 21px, or the end of 21px would match and
    // become 22px.
    QTest::addRow("cancel 1.5")
        << "cancel" << 1.5
        << QString(cancel1).replace("3px", "5px").replace("1px", "2px").replace("14px", "21px");
    // Built with false, the sheet ignores the factor altogether and equals the one for 1.0.
    QTest::addRow("cancel unscaled 1.5") << "cancel unscaled" << 1.5 << cancel1;

    // The gray button scales its integers, truncated, and never passes the px scaler.
    QTest::addRow("gray 1.0") << "gray" << 1.0 << grayAt(14, 1, 2, 12);
    // 14 * 1.25 = 17.5 is cut to 17 and the radius 2.5 to 2. The px scaler would have given 18 and
    // 3.
    QTest::addRow("gray 1.25") << "gray" << 1.25 << grayAt(17, 1, 2, 15);
    QTest::addRow("gray 1.5") << "gray" << 1.5 << grayAt(21, 1, 3, 18);

    QTest::addRow("close 1.0") << "close" << 1.0 << QString::fromLatin1(kClose);
    QTest::addRow("close 1.5") << "close" << 1.5 << QString::fromLatin1(kClose);

    QTest::addRow("lineedit 1.0") << "lineedit" << 1.0 << lineEditWith(12, 1, 2, 22, 4, 5);
    // The radius 2.5 rounds to 3, the height 27.5 to 28 and the vertical padding 6.25 to 6; font
    // size and horizontal padding scale exactly to 15 and 5.
    QTest::addRow("lineedit 1.25") << "lineedit" << 1.25 << lineEditWith(15, 1, 3, 28, 5, 6);
    // The vertical padding of 5 becomes 7.5 and rounds to 8, and the border of 1 becomes 2.
    // Truncation would give 7 and 1.
    QTest::addRow("lineedit 1.5") << "lineedit" << 1.5 << lineEditWith(18, 2, 3, 33, 6, 8);
    QTest::addRow("lineedit unscaled 1.5")
        << "lineedit unscaled" << 1.5 << lineEditWith(12, 1, 2, 22, 4, 5);

    const QString menu1 = QLatin1String(kContextMenuAt1);
    QTest::addRow("contextmenu 1.0") << "contextmenu" << 1.0 << menu1;
    QTest::addRow("contextmenu 1.25") << "contextmenu" << 1.25 << menu1;
    // The border stays at 1px although 1.5 would round to 2, so this width is truncated. Only the
    // factor 2.0 in the next row makes it grow.
    QTest::addRow("contextmenu 1.5") << "contextmenu" << 1.5 << menu1;
    QTest::addRow("contextmenu 2.0")
        << "contextmenu" << 2.0 << QString(menu1).replace("border: 1px", "border: 2px");

    QTest::addRow("ok 1.0") << "ok" << 1.0 << okAt(2, 14);
    // Radius 2.5 rounds to 3 and font size 17.5 to 18; at 1.5 the radius is exactly 3 and the font
    // size exactly 21.
    QTest::addRow("ok 1.25") << "ok" << 1.25 << okAt(3, 18);
    QTest::addRow("ok 1.5") << "ok" << 1.5 << okAt(3, 21);

    // No %1 in the template: the size lands on %2.
    QTest::addRow("label 1.0") << "label" << 1.0 << labelAt(20);
    QTest::addRow("label 1.25") << "label" << 1.25 << labelAt(25);
    QTest::addRow("label 1.5") << "label" << 1.5 << labelAt(30);
}

// Compares the complete text, so a change in spacing or rule order fails as well as a wrong
// number.
void tst_StyleBuilders::buildsExactSheets()
{
    QFETCH(QString, builder);
    QFETCH(double, factor);
    QFETCH(QString, sheet);
    // Has to come before build(), because the builders read the factor while they put the sheet
    // together.
    setDisplayFactorOverride(factor);
    QCOMPARE(build(builder), sheet);
}

// These sheets are checked by fragments that must occur and by fragments that must not. Looking
// for a percent sign among the latter catches a placeholder that was left unfilled.
void tst_StyleBuilders::buildsSheetsHoldingTheseRules_data()
{
    QTest::addColumn<QString>("builder");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QStringList>("fragments");
    QTest::addColumn<QStringList>("absent");

    QTest::addRow("combo 1.0")
        << "combo" << 1.0
        << QStringList{"QComboBox{background:rgba(255,255,255,255);"
                       "border:1px solid rgba(215,217,222,255);color:rgba(54,66,90,255);"
                       "border-radius:3px;font-size:12px;padding-right:1px;padding-left:6px;}",
                       "width:16px;",
                       "QComboBox::drop-down:hover{background:rgba(242,242,242,255);}",
                       "QComboBox::drop-down:checked{background:rgba(229,229,229,255);}",
                       "background:rgba(230,230,230,255);width:7px;border-radius:3px;",
                       "QComboBox QAbstractItemView{border:1px solid rgba(214,214,214,255);",
                       "min-height:27px;padding-left:4px;",
                       "{background:rgba(242,242,242,255);color:rgba(51,51,51,255);border:none;}",
                       "QComboBox:disabled,QComboBox:editable:disabled{color:rgba(153,153,153,"
                       "255);}",
                       "image:url(:/shared/icons/combobox_stroke_downarrow_s_16.svg)",
                       "image:url(:/shared/icons/combobox_stroke_downarrow_s_16_disable.svg)",
                       "image:url(:/shared/icons/combobox_stroke_uparrow_s_16.svg)"}
        << QStringList{"%"};
    // The item height 27 * 1.5 = 40.5 rounds to 41 and the radius 4.5 to 5, so this sheet follows
    // the rounding rule. The 16 in the icon's file name must survive, and no font size may remain
    // at 12px.
    QTest::addRow("combo 1.5") << "combo" << 1.5
                               << QStringList{"font-size:18px;", "min-height:41px;",
                                              "width:24px;height:24px;", "border-radius:5px;",
                                              "combobox_stroke_downarrow_s_16.svg"}
                               << QStringList{"font-size:12px"};

    QTest::addRow("menu 1.0")
        << "menu" << 1.0
        << QStringList{"QMenu::item{margin:0px 1px 0px 1px;padding:6px 30px 6px 30px;"
                       "color:rgba(36,47,68,255);font-family:Microsoft YaHei UI;font-size:12px;"
                       "border-radius:0px;height:12px;}",
                       "QMenu::item:selected{background:rgba(79,93,121,20);}",
                       "QMenu::item:pressed{background:rgba(79,93,121,41);}",
                       "QMenu::item:disabled{color:rgba(184,184,187,255);}",
                       "QMenu{background:rgba(255,255,255,255);border:1px solid "
                       "rgba(159,171,193,38);border-radius:0px;padding:4px 1px 4px 1px;}",
                       "QMenu::separator{height:1px;background:rgba(220,220,216,255);"
                       "margin:4px 4px 4px 4px;}"}
        << QStringList{"%"};
    // 6, 30, 12 and 4 become 9, 45, 18 and 6. These are exact products, so the row shows that
    // scaling happens but not which rounding applies.
    QTest::addRow("menu 1.5") << "menu" << 1.5
                              << QStringList{"font-size:18px;", "padding:9px 45px 9px 45px;",
                                             "height:18px;", "margin:6px 6px 6px 6px;"}
                              << QStringList{"font-size:12px"};
    // Despite the factor of 1.5 the font size stays at 12px, and the second argument, 2, appears
    // unchanged as the corner radius.
    QTest::addRow("menu fixed 1.5")
        << "menu fixed" << 1.5 << QStringList{"font-size:12px;", "border-radius:2px;"}
        << QStringList{"font-size:18px"};

    // The second value of the icon size has no px unit, which matters for the scaled rows. The
    // absent 227,83,83 is the red that appears only with the PdfSpecializedStyle flag, and init()
    // has cleared that flag.
    QTest::addRow("blue 1.0")
        << "blue" << 1.0
        << QStringList{"QPushButton{background:rgba(65,127,249,255);border:none;"
                       "border-radius:4px;qproperty-icon:none;qproperty-iconSize:20px 12;"
                       "font-size:14px;color:rgba(255,255,255,255);",
                       "padding-left:16px;padding-right:16px;",
                       "min-width:52px;",
                       "QPushButton:hover:!pressed{background:rgba(96,141,250,255);",
                       "QPushButton:pressed{background:rgba(31,114,241,255);}",
                       "QPushButton:disabled{background:rgba(179,204,253,255);",
                       "QPushButton[Style=\"Warning\"]{background:#F2923D;color:#FFFFFF;}",
                       "rgba(249, 164, 25, 228)",
                       "rgba(235, 124, 12, 217)",
                       "#E5E5E5"}
        << QStringList{"%", "227,83,83"};
    // The font size 17.5 is cut to 17, and the icon's second value grows from 12 to 15 although it
    // has no px. Both show that the integers are scaled before they are inserted, as in the gray
    // button, rather than by the px scaler.
    QTest::addRow("blue 1.25") << "blue" << 1.25
                               << QStringList{"border-radius:5px;", "qproperty-iconSize:25px 15;",
                                              "font-size:17px;", "padding-left:20px;",
                                              "min-width:65px;"}
                               << QStringList{};
    QTest::addRow("blue 1.5") << "blue" << 1.5
                              << QStringList{"border-radius:6px;", "qproperty-iconSize:30px 18;",
                                             "font-size:21px;", "padding-left:24px;",
                                             "min-width:78px;"}
                              << QStringList{};
    // Without scaling, the 52 passed by build() and the built-in lengths appear exactly as they do
    // at factor 1.0.
    QTest::addRow("blue unscaled 1.5")
        << "blue unscaled" << 1.5
        << QStringList{"border-radius:4px;", "qproperty-iconSize:20px 12;", "min-width:52px;"}
        << QStringList{};

    // The radio button writes its colours in the #rrggbb form, so the text rgba must not occur
    // anywhere in the sheet.
    QTest::addRow("radio 1.0")
        << "radio" << 1.0
        << QStringList{"QRadioButton{padding-left:0px;color:#262e3e;font-size:12px;spacing:4px;}",
                       "QRadioButton::indicator{width:16px;height:16px;}",
                       "url(:/shared/icons/radiobutton_highlight_m_16_selected.svg)",
                       "url(:/shared/icons/radiobutton_highlight_m_16_selected_hover.svg)",
                       "url(:/shared/icons/radiobutton_highlight_m_16_selected_click.svg)",
                       "url(:/shared/icons/radiobutton_m_16_unselected.svg)",
                       "url(:/shared/icons/radiobutton_m_16_unselected_hover.svg)",
                       "QRadioButton::indicator:unchecked:checked{"
                       "image:url(:/shared/icons/radiobutton_m_16_unselected_click.svg);}",
                       "QRadioButton:unchecked{color:#262e3e;}",
                       "QRadioButton:disabled{color:#999999;}"}
        << QStringList{"%", "rgba"};
    // Indicator size, font size and spacing grow by half: 16 to 24, 12 to 18 and 4 to 6.
    QTest::addRow("radio 1.5") << "radio" << 1.5
                               << QStringList{"font-size:18px;", "width:24px;height:24px;",
                                              "spacing:6px;"}
                               << QStringList{};

    QTest::addRow("spin 1.0")
        << "spin" << 1.0
        << QStringList{"QSpinBox{padding-left:4px;border:1px solid rgba(215,217,222,255);"
                       "border-radius:3px;color:rgba(54,66,90,255);font-size:12px;"
                       "background:rgba(255,255,255,255);}",
                       "QSpinBox:disabled{color:rgba(153,153,153,255);}",
                       "subcontrol-position:top right;",
                       "border-top-right-radius:3px;width:15px;",
                       "QSpinBox::up-button:hover{background:rgba(240,240,240,255);}",
                       "QSpinBox::down-button:pressed{background:rgba(217,217,217,255);}",
                       "spinbox_stroke_uparrow_l_8.svg",
                       "spinbox_stroke_downarrow_l_8.svg",
                       "spinbox_stroke_uparrow_l_8_disable.svg",
                       "spinbox_stroke_downarrow_l_8_disable.svg",
                       "width:8px;height:8px;"}
        << QStringList{"%"};
    // The button width 15 * 1.25 = 18.75 rounds up to 19, where truncation would give 18. The
    // arrow size goes exactly from 8 to 10.
    QTest::addRow("spin 1.25") << "spin" << 1.25
                               << QStringList{"font-size:15px;", "width:19px;",
                                              "width:10px;height:10px;"}
                               << QStringList{};
}

// Checks fragments one at a time, so a failure names the one concerned; for a missing fragment the
// message also includes the whole sheet. An empty absent list makes the second loop do nothing.
void tst_StyleBuilders::buildsSheetsHoldingTheseRules()
{
    QFETCH(QString, builder);
    QFETCH(double, factor);
    QFETCH(QStringList, fragments);
    QFETCH(QStringList, absent);
    setDisplayFactorOverride(factor);
    const QString sheet = build(builder);
    for (const QString& f : fragments)
        QVERIFY2(sheet.contains(f), qPrintable(f + QStringLiteral("\n in \n") + sheet));
    for (const QString& f : absent)
        QVERIFY2(!sheet.contains(f), qPrintable(f));
}

void tst_StyleBuilders::readsColoursFromTheTheme()
{
    QVERIFY(KDrawHelper::setThemeData(
        R"json({"KCancelPushButton": {"text": "#112233"}, "KRadioButton": {"text": "rgba(255, 0, 0, 128)"}})json"));
    // #112233 is 17, 34, 51 in decimal. The theme text has no alpha, so the sheet shows the opaque
    // 255.
    QVERIFY(cancelButtonStyle(false).contains(QStringLiteral("color:rgba(17,34,51,255);")));
    // The colour-name form drops the alpha.
    QVERIFY(radioButtonStyle(false).contains(QStringLiteral("color:#ff0000;")));
    // The theme has this class but not this key, so the default passed in is returned with its own
    // alpha of 4. The fallback thus works for a single key, even when the class is present.
    QCOMPARE(themeColorRgba(QStringLiteral("KCancelPushButton"), QStringLiteral("absent"),
                            QColor(1, 2, 3, 4)),
             QStringLiteral("rgba(1,2,3,4)"));
}

// The theme defines just one colour of the combo box class. The others must still come from the
// built-in defaults, in contrast to a class that replaces its defaults as a whole.
void tst_StyleBuilders::completesTheComboBoxFromDefaults()
{
    QVERIFY(KDrawHelper::setThemeData(R"json({"KComboBox": {"list-text": "#010203"}})json"));
    const QString sheet = comboBoxStyle(false);
    // A colour that neither the theme nor the defaults supplied would leave its placeholder in the
    // sheet.
    QVERIFY(!sheet.contains(QLatin1Char('%')));
    QVERIFY(sheet.contains(QStringLiteral("color:rgba(1,2,3,255);")));
    QVERIFY(sheet.contains(
        QStringLiteral("QComboBox::drop-down:hover{background:rgba(242,242,242,255);}")));
    QVERIFY(sheet.contains(QStringLiteral("color:rgba(153,153,153,255);")));
}

// The flag changes the normal, hover and pressed backgrounds from blue to red; a theme can then
// replace the red through a key of its own.
void tst_StyleBuilders::specializedStylePaintsTheBlueButtonRed()
{
    KFeatureConfig::setSupport(QStringLiteral("PdfSpecializedStyle"), true);
    const QString sheet = blueButtonStyle(false, 52);
    // startsWith() ties the colour to the first rule, the normal state, so the same red elsewhere
    // in the sheet would not satisfy the check.
    QVERIFY(sheet.startsWith(QStringLiteral("QPushButton{background:rgba(227,83,83,255);")));
    QVERIFY(sheet.contains(QStringLiteral(":hover:!pressed{background:rgba(255,94,94,255);")));
    QVERIFY(sheet.contains(QStringLiteral("QPushButton:pressed{background:rgba(204,75,75,255);}")));

    QVERIFY(KDrawHelper::setThemeData(
        R"json({"KxPdfPushButton": {"normal-red-btn-bk-color": "#0a0b0c"}})json"));
    // #0a0b0c is 10, 11, 12. The flag is still set, and the theme was installed after the first
    // call, so the builder must read the colour afresh on each call.
    QVERIFY(blueButtonStyle(false, 52).startsWith(
        QStringLiteral("QPushButton{background:rgba(10,11,12,255);")));
}

void tst_StyleBuilders::specializedStyleReadsTheStandAloneOkClass()
{
    // Both classes define the same key with different values, so the colour in the sheet shows
    // which class was read.
    QVERIFY(KDrawHelper::setThemeData(
        R"json({"KxPdfOkPushButton": {"blue-btn-bk-color": "#010101"},
            "KxPdfOkPushButton_PDFStandAlone_IconColor": {"blue-btn-bk-color": "#020202"}})json"));
    QVERIFY(okButtonStyle(false).contains(QStringLiteral("background-color:rgba(1,1,1,255);")));
    // The theme stays as it is and only the flag changes, so the switch from 1,1,1 to 2,2,2 can
    // come from nothing but the choice of class.
    KFeatureConfig::setSupport(QStringLiteral("PdfSpecializedStyle"), true);
    QVERIFY(okButtonStyle(false).contains(QStringLiteral("background-color:rgba(2,2,2,255);")));
}

FOLIO_TEST_MAIN(tst_StyleBuilders)
#include "tst_stylebuilders.moc"
