// SPDX-License-Identifier: MIT
#include "ui/kwidgetstyles.h"

#include "ui/kdpiscaling.h"
#include "ui/kpdftheme_p.h"

#include "kfeatureconfig.h"

namespace {

// Last step of the builders that write plain pixel sizes into their template. It runs on the
// filled text, so numbers a caller put in, such as the height in lineEditStyle, go through the
// scaling together with the literal ones. Such a caller must hand over unscaled values when
// `scale` is true. With false the sheet comes back unchanged.
QString finish(bool scale, const QString& sheet)
{
    return scale ? scaleStyleSheetForDpi(sheet) : sheet;
}

// QColor::name() gives "#rrggbb" and drops the alpha, so this suits opaque text colours such as
// those in radioButtonStyle. A colour that is meant to be translucent has to go through
// themeColorRgba instead.
QString colorName(const QString& themeClass, const QString& key, const QColor& fallback)
{
    return kPdfThemeColor(themeClass, key, fallback).name();
}

// Asked anew on each call. The answer reaches two builders in different ways: okButtonStyle looks
// its colours up under another theme class, while blueButtonStyle keeps its class and swaps three
// backgrounds.
bool specializedStyle()
{
    return KFeatureConfig::support(QStringLiteral("PdfSpecializedStyle"));
}

} // namespace

// QColor(54, 66, 90, 67) becomes "rgba(54,66,90,67)": alpha stays on the 0 to 255 scale and is not
// turned into a fraction. The result holds no percent sign, which the builders rely on, because
// each further arg() call scans the text already filled in and would take "%" plus a digit for a
// marker.
QString colorToRgba(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Keeps the alpha of the theme colour or of the fallback, which the translucent defaults need, for
// instance the menu highlights with alpha 20 and 41.
QString themeColorRgba(const QString& themeClass, const QString& key, const QColor& fallback)
{
    return colorToRgba(kPdfThemeColor(themeClass, key, fallback));
}

// Sizes in the template are unscaled pixels and pass through finish(). The checked state shares %3
// with the pressed state, so a checked button looks held down.
QString cancelButtonStyle(bool scale)
{
    const QString cls = QStringLiteral("KCancelPushButton");
    // arg() fills markers by number, not by place in the text: %5, the text colour, stands before
    // %3 but takes the fifth value. When a marker is added or removed, the chain of calls must be
    // kept in the same numeric order, or each later colour moves to the wrong rule.
    const QString sheet =
        QStringLiteral(
            "QPushButton{border-radius:3px;border:1px solid %1; background-color:%2;font-size:14px;"
            "color:%5;font-family:Microsoft YaHei;}QPushButton:pressed{background: %3;}"
            "QPushButton:hover:!pressed{background: %4;}QPushButton:checked{background: %3;}"
            "QPushButton:disabled{font-color: %6;}")
            .arg(themeColorRgba(cls, QStringLiteral("cancelbtn-border"), QColor(54, 66, 90, 67)))
            .arg(themeColorRgba(cls, QStringLiteral("cancelbtn-background"), QColor("#ffffff")))
            .arg(themeColorRgba(cls, QStringLiteral("cancelbtn-pressed-background"),
                                QColor(229, 229, 229)))
            .arg(themeColorRgba(cls, QStringLiteral("cancelbtn-hover-background"),
                                QColor(242, 242, 242)))
            .arg(themeColorRgba(cls, QStringLiteral("text"), QColor(102, 102, 102)))
            .arg(themeColorRgba(cls, QStringLiteral("text-disable"), QColor(153, 153, 153)));
    return finish(scale, sheet);
}

// Has no `scale` flag because each size is scaled on its own while the template is filled. Pass an
// unscaled font size, and do not run the result through scaleStyleSheetForDpi, which would scale
// it a second time.
QString grayButtonStyle(int fontSize)
{
    const QString cls = QStringLiteral("KxPdfPushButton");
    // Holds `cls` by reference, so it must not outlive this call. The keys are plain ASCII
    // literals, widened through QLatin1String.
    auto color = [&cls](const char* key, const QColor& fallback) {
        return themeColorRgba(cls, QLatin1String(key), fallback);
    };
    // The border width %4 is repeated in the hover, pressed and disabled rules, so a change of
    // state alters colours but not the space the border takes. Markers may have two digits: %10 is
    // marker ten, not %1 followed by a zero. A literal digit must therefore never be written
    // straight after a marker.
    return QStringLiteral(
               "QPushButton{font-family: Microsoft YaHei;font-size: %1px;color: %2;background: %3;"
               "border: %4px solid %5;border-radius: %6px;padding-left: %7px;padding-right: %7px;}"
               "QPushButton:hover:!pressed{background: %8;border: %4px solid %9;}"
               "QPushButton:pressed{background: %10;border: %4px solid %11;}"
               "QPushButton:disabled{background: %12;border: %4px solid %13;color: %14;}")
        .arg(dpiScaledInt(fontSize))
        .arg(color("normal-gray-btn-font-color", QColor(54, 66, 90)))
        .arg(color("normal-gray-btn-bk-color", QColor(255, 255, 255)))
        .arg(dpiScaledInt(1))
        .arg(color("normal-gray-btn-border-color", QColor(215, 217, 222)))
        .arg(dpiScaledInt(2))
        .arg(dpiScaledInt(12))
        .arg(color("hover-gray-btn-bk-color", QColor(237, 240, 242)))
        .arg(color("hover-gray-btn-border-color", QColor(185, 189, 198)))
        .arg(color("select-gray-btn-bk-color", QColor(232, 235, 239)))
        .arg(color("select-gray-btn-border-color", QColor(175, 179, 189)))
        .arg(color("disable-gray-btn-bk-color", QColor(255, 255, 255)))
        .arg(color("disable-gray-btn-border-color", QColor(225, 229, 236)))
        .arg(color("disable-gray-btn-font-color", QColor(183, 191, 208)));
}

// Reads neither the theme nor the DPI: the look comes from three fixed images, and the zero alpha
// lets whatever lies behind the button show through. `:hover:!pressed` keeps the hover image from
// competing with the click image while the mouse button is down.
QString closeButtonStyle()
{
    return QStringLiteral(
        "QPushButton{border:none;image: url(:/shared/icons/dialogbox_close_m_16.svg); "
        "background:rgba(0,0,0,0);}QPushButton:hover:!pressed{border:none;image: "
        "url(:/shared/icons/dialogbox_close_m_16_hover.svg); background:rgba(0,0,0,0);}"
        "QPushButton:pressed{border:none;image: "
        "url(:/shared/icons/dialogbox_close_m_16_click.svg);background:rgba(0,0,0,0);}");
}

// Colours come from two theme classes. `combo` supplies the field, list and border colours, `pdf`
// the arrow highlights, the scroll handle, the selected row and the disabled text, so a theme has
// to define both to restyle the whole widget.
QString comboBoxStyle(bool scale)
{
    const QString combo = QStringLiteral("KComboBox");
    const QString pdf = QStringLiteral("KComboBox-pdf");
    // %1 paints the field, the popup list and the scroll bar's groove, so they form one surface;
    // %3 is the text in the field and in the list rows. The disabled colour %10 serves disabled
    // rows as well as a disabled box. The rules under QAbstractItemView and QAbstractScrollArea
    // reach the popup because it is a child of the combo box.
    const QString sheet =
        QStringLiteral(
            "QComboBox{background:%1;border:1px solid %2;color:%3;border-radius:3px;"
            "font-size:12px;padding-right:1px;padding-left:6px;}"
            "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;"
            "width:16px;border:none;border-top:5px;border-bottom:2px;}"
            "QComboBox::drop-down:hover{background:%4;}"
            "QComboBox::drop-down:checked{background:%5;}"
            "QComboBox QAbstractScrollArea QScrollBar:vertical{border:none;width:7px;"
            "background:%1;}"
            "QComboBox QAbstractScrollArea QScrollBar::handle:vertical{background:%6;width:7px;"
            "border-radius:3px;border:none;}"
            "QComboBox QAbstractScrollArea QScrollBar::add-line:vertical,"
            "QComboBox QAbstractScrollArea QScrollBar::sub-line:vertical{background:none;}"
            "QComboBox QAbstractItemView{border:1px solid %7;outline:none;background:%1;"
            "padding-left:2px;padding-right:2px;border-radius:3px;}"
            "QComboBox QAbstractItemView::item{min-height:27px;padding-left:4px;border:none;"
            "color:%3;}"
            "QComboBox QAbstractItemView::item:selected{background:%8;color:%9;border:none;}"
            "QComboBox QAbstractItemView::item:disabled{color:%10;}"
            "QComboBox::down-arrow{width:16px;height:16px;"
            "image:url(:/shared/icons/combobox_stroke_downarrow_s_16.svg);}"
            "QComboBox::down-arrow:disabled{"
            "image:url(:/shared/icons/combobox_stroke_downarrow_s_16_disable.svg);}"
            "QComboBox::down-arrow:on{image:url(:/shared/icons/combobox_stroke_uparrow_s_16.svg);}"
            "QComboBox:disabled,QComboBox:editable:disabled{color:%10;}")
            .arg(themeColorRgba(combo, QStringLiteral("list-background"), QColor("#FfFfFf")))
            .arg(themeColorRgba(combo, QStringLiteral("border"), QColor("#D7D9DE")))
            .arg(themeColorRgba(combo, QStringLiteral("list-text"), QColor("#36425A")))
            .arg(themeColorRgba(pdf, QStringLiteral("combobox-background-hover-arrow"),
                                QColor(242, 242, 242)))
            .arg(themeColorRgba(pdf, QStringLiteral("combobox-background-down"),
                                QColor(229, 229, 229)))
            .arg(themeColorRgba(pdf, QStringLiteral("scroll-handle"), QColor(230, 230, 230)))
            .arg(themeColorRgba(combo, QStringLiteral("list-border"), QColor(214, 214, 214)))
            .arg(themeColorRgba(pdf, QStringLiteral("combobox-background-hover-nav-arrow"),
                                QColor(242, 242, 242)))
            .arg(themeColorRgba(combo, QStringLiteral("list-text-highlight"), QColor(51, 51, 51)))
            .arg(themeColorRgba(pdf, QStringLiteral("text-disable"), QColor("#999999")));
    return finish(scale, sheet);
}

// The height and paddings are written in as given and scaled by finish() only when `scale` is
// true. With false the caller must supply values that already fit the screen. hPadding goes to
// left and right, vPadding to top and bottom: 6 and 2 give 6px at the sides and 2px above and
// below.
QString lineEditStyle(bool scale, int height, int hPadding, int vPadding)
{
    const QString cls = QStringLiteral("KLineEdit");
    // The Error and Placeholder looks are chosen by the dynamic property "Style" on the widget. Qt
    // does not re-evaluate such selectors by itself when the property changes later, so the widget
    // has to be polished again after a change. Error replaces border and background but keeps the
    // normal text colour; Placeholder does the reverse.
    const QString sheet =
        QStringLiteral(
            "QLineEdit{color:%1;font-size:12px;height:%2px;border:1px solid %3;border-radius:2px;"
            "background-color:%4;padding-left:%5px;padding-right:%5px;padding-top:%6px;"
            "padding-bottom:%6px;}QLineEdit:!enabled{color:%7;}"
            "QLineEdit[Style=\"Error\"]{border:1px solid %8;background-color:%9;}"
            "QLineEdit[Style=\"Placeholder\"]{border:1px solid %3;color:%10;background-color:%4;}")
            .arg(themeColorRgba(cls, QStringLiteral("text"), QColor("#36425A")))
            .arg(height)
            .arg(themeColorRgba(cls, QStringLiteral("border"), QColor("#D7D9DE")))
            .arg(themeColorRgba(cls, QStringLiteral("background"), QColor("#ffffff")))
            .arg(hPadding)
            .arg(vPadding)
            .arg(themeColorRgba(cls, QStringLiteral("text-disable"), QColor("#999999")))
            .arg(themeColorRgba(cls, QStringLiteral("border-error"), QColor("#EE544B")))
            .arg(themeColorRgba(cls, QStringLiteral("background-error"), QColor("#FEECEB")))
            .arg(themeColorRgba(cls, QStringLiteral("text-05"), QColor("#8B95A8")));
    return finish(scale, sheet);
}

// The border width is the one size here and is scaled directly, so the sheet needs no further
// scaling. Theme class and keys are those of menuStyle, but paired differently: a selected item
// takes "menu-item-down" here and "menu-item-hover" there.
QString contextMenuStyle()
{
    const QString cls = QStringLiteral("KxPdfRightMenu");
    return QStringLiteral(
               "QMenu{color:%1;background:%2;border: %6px solid %7;}QMenu::item{color:%1;}"
               "QMenu::item:selected{color:%1;background-color:%3;}"
               "QMenu::item:hover{color:%1;background:%4;}"
               "QMenu::item:disabled{color:%5;background:%2;}")
        .arg(themeColorRgba(cls, QStringLiteral("menu-text"), QColor(36, 47, 68, 255)))
        .arg(themeColorRgba(cls, QStringLiteral("menu-background"), QColor(255, 255, 255, 255)))
        .arg(themeColorRgba(cls, QStringLiteral("menu-item-down"), QColor(79, 93, 121, 41)))
        .arg(themeColorRgba(cls, QStringLiteral("menu-item-hover"), QColor(79, 93, 121, 20)))
        .arg(themeColorRgba(cls, QStringLiteral("menu-text-disable"), QColor(184, 184, 187, 255)))
        .arg(dpiScaledInt(1))
        .arg(themeColorRgba(cls, QStringLiteral("menu-border"), QColor(159, 171, 193, 38)));
}

// All measures are unscaled when `scale` is true, since finish() treats them with the rest of the
// sheet. No range is checked, so a negative value would land in the sheet as it is.
QString menuStyle(bool scale, int radius, int fontSize, int itemVPadding, int itemHPadding,
                  int hMargin, int vPadding, int itemHeight, bool fixedColours)
{
    const QString cls = QStringLiteral("KxPdfRightMenu");
    // With `fixedColours` the theme is not asked at all and the built-in light colours are used,
    // whatever theme is active. Otherwise the same colours serve as fallbacks.
    auto color = [&cls, fixedColours](const char* key, const QColor& fallback) {
        return fixedColours ? colorToRgba(fallback)
                            : themeColorRgba(cls, QLatin1String(key), fallback);
    };
    // The seven colours go in through one arg() call, which fills %1 to %7 in a single pass; the
    // numbers then take %8 to %14 one by one. hMargin is used twice on each side: with 4, the menu
    // gets 4px of side padding and each item another 4px of margin. vPadding is the menu's top and
    // bottom padding and also the margin round a separator on all four sides.
    const QString sheet =
        QStringLiteral(
            "QMenu::item{margin:0px %12px 0px %12px;padding:%10px %11px %10px %11px;color:%1;"
            "font-family:Microsoft YaHei UI;font-size:%9px;border-radius:%8px;height:%14px;}"
            "QMenu::item:selected{background:%2;}QMenu::item:pressed{background:%3;}"
            "QMenu::item:disabled{color:%7;}"
            "QMenu{background:%4;border:1px solid %5;border-radius:%8px;"
            "padding:%13px %12px %13px %12px;}"
            "QMenu::separator{height:1px;background:%6;margin:%13px %13px %13px %13px;}")
            .arg(color("menu-text", QColor(36, 47, 68, 255)),
                 color("menu-item-hover", QColor(79, 93, 121, 20)),
                 color("menu-item-down", QColor(79, 93, 121, 41)),
                 color("menu-background", QColor(255, 255, 255, 255)),
                 color("menu-border", QColor(159, 171, 193, 38)),
                 color("menu-sep", QColor(220, 220, 216, 255)),
                 color("menu-text-disable", QColor(184, 184, 187, 255)))
            .arg(radius)
            .arg(fontSize)
            .arg(itemVPadding)
            .arg(itemHPadding)
            .arg(hMargin)
            .arg(vPadding)
            .arg(itemHeight);
    return finish(scale, sheet);
}

QString okButtonStyle(bool scale)
{
    QString cls = QStringLiteral("KxPdfOkPushButton");
    // The suffix selects another theme class for all six lookups below. The fallbacks stay the
    // same, so a theme without that class leaves the button blue.
    if (specializedStyle())
        cls += QStringLiteral("_PDFStandAlone_IconColor");
    const QString sheet =
        QStringLiteral(
            "QPushButton{background-color:%1;border-style: outset;border-radius: 2px;"
            "border-width: 0px;color:%2;font-family: Microsoft YaHei;font-size: 14px;}"
            "QPushButton:hover:!pressed{background-color: %3;border-style: outset;"
            "border-width: 0px;}QPushButton:hover:pressed{background-color: %4;"
            "border-style: outset;border-width: 0px;}QPushButton:disabled{background-color: %5;"
            "border-style: outset;border-width: 0px;color: %6;}")
            .arg(themeColorRgba(cls, QStringLiteral("blue-btn-bk-color"), QColor("#417FF9")))
            .arg(themeColorRgba(cls, QStringLiteral("blue-btn-font-color"), QColor("#ffffff")))
            .arg(themeColorRgba(cls, QStringLiteral("hover-blue-btn-bk-color"), QColor("#608DFA")))
            .arg(themeColorRgba(cls, QStringLiteral("select-blue-btn-bk-color"), QColor("#1F72F1")))
            .arg(themeColorRgba(cls, QStringLiteral("disable-blue-btn-bk-color"),
                                QColor(179, 204, 250)))
            .arg(themeColorRgba(cls, QStringLiteral("disable-blue-btn-font-color"),
                                QColor(255, 255, 255)));
    return finish(scale, sheet);
}

// Scales through px() instead of finish(), so the returned sheet is final and must not be scaled
// again. minWidth is an unscaled value when `scale` is true.
QString blueButtonStyle(bool scale, int minWidth)
{
    const QString cls = QStringLiteral("KxPdfPushButton");
    auto color = [&cls](const char* key, const QColor& fallback) {
        return themeColorRgba(cls, QLatin1String(key), fallback);
    };
    // With `scale` false the number is used unchanged, so one template serves both cases.
    auto px = [scale](int v) { return scale ? dpiScaledInt(v) : v; };

    const QString font = color("normal-blue-btn-font-color", QColor(255, 255, 255));
    QString normal = color("normal-blue-btn-bk-color", QColor(65, 127, 249));
    QString hover = color("hover-blue-btn-bk-color", QColor(96, 141, 250));
    QString pressed = color("select-blue-btn-bk-color", QColor(31, 114, 241));
    const QString disabled = color("disable-blue-btn-bk-color", QColor(179, 204, 253));
    // The three special colours share one key and differ only in their defaults.
    const QString specialNormal = color("normal-red-btn-bk-color", QColor(227, 83, 83));
    const QString specialHover = color("normal-red-btn-bk-color", QColor(255, 94, 94));
    const QString specialPressed = color("normal-red-btn-bk-color", QColor(204, 75, 75));
    // Must run before the template is filled. Without theme entries the normal background changes
    // from (65, 127, 249) to (227, 83, 83), with matching hover and pressed shades. The font and
    // the disabled background are not replaced and stay those of the blue button.
    if (specializedStyle()) {
        normal = specialNormal;
        hover = specialHover;
        pressed = specialPressed;
    }

    // The Warning rules carry fixed colours, so they follow neither the theme nor the swap above.
    // They win over the plain rules because the attribute selector makes them more specific. %6
    // colours the text in the normal, hover and disabled states alike.
    return QStringLiteral(
               "QPushButton{background:%1;border:none;border-radius:%2px;qproperty-icon:none;"
               "qproperty-iconSize:%3px %4;font-size:%5px;color:%6;letter-spacing:0px;"
               "padding-left:%7px;padding-right:%7px;text-align:center;min-width:%8px;}"
               "QPushButton:hover:!pressed{background:%9;color:%6;}"
               "QPushButton:pressed{background:%10;}"
               "QPushButton:disabled{background:%11;color:%6;}"
               "QPushButton[Style=\"Warning\"]{background:#F2923D;color:#FFFFFF;}"
               "QPushButton[Style=\"Warning\"]:hover:!pressed{background:rgba(249, 164, 25, 228);}"
               "QPushButton[Style=\"Warning\"]:pressed{background:rgba(235, 124, 12, 217);}"
               "QPushButton[Style=\"Warning\"]:disabled{background:#E5E5E5;}")
        .arg(normal)
        .arg(px(4))
        .arg(px(20))
        .arg(px(12))
        .arg(px(14))
        .arg(font)
        .arg(px(16))
        .arg(px(minWidth))
        .arg(hover)
        .arg(pressed)
        .arg(disabled);
}

// `color` is pasted in as text, so it may be any form a style sheet accepts, such as a
// colorToRgba() result. The size is scaled here and should arrive unscaled; the disabled and
// Warning colours are fixed.
QString labelStyle(int fontSize, const QString& color)
{
    // The template starts at %2: arg() fills the lowest marker present, so the size lands there.
    return QStringLiteral("QLabel{font-size: %2px;color: %3;}QLabel:disabled {color: #999999;}"
                          "QLabel[Style=\"Warning\"] {color: #F2923D;}")
        .arg(dpiScaledInt(fontSize))
        .arg(color);
}

// Uses colorName(), so the alpha of a theme colour is ignored here.
QString radioButtonStyle(bool scale)
{
    const QString cls = QStringLiteral("KRadioButton");
    const QString text = colorName(cls, QStringLiteral("text"), QColor("#262E3E"));
    const QString disabled = colorName(cls, QStringLiteral("text-disable"), QColor("#999999"));
    // `text` is passed twice because %1 and %2 are separate markers: the general colour and the
    // unchecked one. %4 is the icon folder shared by all indicator images. The disabled rule
    // stands last so that it wins over the unchecked rule, which is equally specific, on a button
    // that is both.
    const QString sheet =
        QStringLiteral(
            "QRadioButton{padding-left:0px;color:%1;font-size:12px;spacing:4px;}"
            "QRadioButton::indicator{width:16px;height:16px;}"
            "QRadioButton::indicator:checked{image:url(%4/"
            "radiobutton_highlight_m_16_selected.svg);}"
            "QRadioButton::indicator:checked:hover{"
            "image:url(%4/radiobutton_highlight_m_16_selected_hover.svg);}"
            "QRadioButton::indicator:checked:pressed{"
            "image:url(%4/radiobutton_highlight_m_16_selected_click.svg);}"
            "QRadioButton::indicator:unchecked{image:url(%4/radiobutton_m_16_unselected.svg);}"
            "QRadioButton::indicator:unchecked:hover{"
            "image:url(%4/radiobutton_m_16_unselected_hover.svg);}"
            "QRadioButton::indicator:unchecked:checked{"
            "image:url(%4/radiobutton_m_16_unselected_click.svg);}"
            "QRadioButton:unchecked{color:%2;}QRadioButton:disabled{color:%3;}")
            .arg(text, text, disabled, QStringLiteral(":/shared/icons"));
    return finish(scale, sheet);
}

QString spinBoxStyle(bool scale)
{
    const QString cls = QStringLiteral("KSpinBox");
    // %4 is the background of the field and of both step buttons, %1 the line round them. The down
    // button has no top border: the bottom border of the up button already separates the two, and
    // a second one would double the line. The outer corner radii of the buttons repeat the field's
    // 3px so that they follow its rounding.
    const QString sheet =
        QStringLiteral(
            "QSpinBox{padding-left:4px;border:1px solid %1;border-radius:3px;color:%2;"
            "font-size:12px;background:%4;}QSpinBox:disabled{color:%3;}"
            "QSpinBox::up-button{subcontrol-origin:border;subcontrol-position:top right;"
            "border-top-right-radius:3px;width:15px;background:%4;border:1px solid %1;}"
            "QSpinBox::up-button:hover{background:%5;}QSpinBox::up-button:pressed{background:%6;}"
            "QSpinBox::down-button{subcontrol-origin:border;subcontrol-position:bottom right;"
            "border-bottom-right-radius:3px;width:15px;background:%4;border-left:1px solid %1;"
            "border-right:1px solid %1;border-bottom:1px solid %1;}"
            "QSpinBox::down-button:hover{background:%5;}"
            "QSpinBox::down-button:pressed{background:%6;}"
            "QSpinBox::up-arrow{width:8px;height:8px;"
            "image:url(:/shared/icons/spinbox_stroke_uparrow_l_8.svg);}"
            "QSpinBox::up-arrow:disabled{"
            "image:url(:/shared/icons/spinbox_stroke_uparrow_l_8_disable.svg);}"
            "QSpinBox::down-arrow{width:8px;height:8px;"
            "image:url(:/shared/icons/spinbox_stroke_downarrow_l_8.svg);}"
            "QSpinBox::down-arrow:disabled{"
            "image:url(:/shared/icons/spinbox_stroke_downarrow_l_8_disable.svg);}")
            .arg(themeColorRgba(cls, QStringLiteral("border"), QColor("#D7D9DE")))
            .arg(themeColorRgba(cls, QStringLiteral("text"), QColor("#36425A")))
            .arg(themeColorRgba(cls, QStringLiteral("text-disable"), QColor("#999999")))
            .arg(themeColorRgba(cls, QStringLiteral("button-background"), QColor("#ffffff")))
            .arg(themeColorRgba(cls, QStringLiteral("spinbox-hover"), QColor("#f0f0f0")))
            .arg(themeColorRgba(cls, QStringLiteral("spinbox-pressed"), QColor("#d9d9d9")));
    return finish(scale, sheet);
}
