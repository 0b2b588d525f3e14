// SPDX-License-Identifier: MIT
#pragma once

// The host style: DPI scaling shared by every host and module widget, and the host's custom
// style hints. The scaling factor is the primary screen's logical DPI (rounded) over 96, 1.0
// without a screen or with Qt::AA_Use96Dpi (as Qt's own style helper); tests pin it with
// setScaleFactorForTesting. GUI thread only.

#include "shell_global.h"

#include <QMargins>
#include <QProxyStyle>
#include <QSize>

class HOST_SHELL_EXPORT KVelkStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Custom style hints answered by styleHint().
    enum CustomHint : unsigned {
        SH_ToolTipShowDelay = 0xFC000027u, // milliseconds before a rich tool tip shows
        SH_ToolTipExtraSize =
            0xFC000028u, // QSize added to a rich tool tip (QStyleHintReturnVariant)
    };

    // Wraps `base` (or the application's default style when null); the style takes ownership.
    explicit KVelkStyle(QStyle* base = nullptr);
    ~KVelkStyle() override;

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // The display factor, or the value set for testing.
    static qreal scaleFactor();
    // factor > 0 pins the factor; 0 or less returns to the screen's value.
    static void setScaleFactorForTesting(qreal factor);

    // value x factor.
    static qreal dpiScaled(qreal value);
    // value x factor, rounded to the nearest integer.
    static int dpiScaled(int value);
    // value x factor, truncated towards zero.
    static int dpiScaledInt(int value);
    // Width and height truncated like dpiScaledInt.
    static QSize dpiScaledSize(const QSize& size);
    // Each side truncated like dpiScaledInt.
    static QMargins dpiScaledMargins(const QMargins& margins);
    // The application's device pixel ratio (1.0 without an application).
    static qreal devicePixelRatioF();

    // Values of the custom hints, also when no KVelkStyle is installed.
    static int toolTipShowDelay();
    static QSize toolTipExtraSize();
};
