// SPDX-License-Identifier: MIT
#include "kvelkstyle.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHintReturnVariant>

#include <cmath>

namespace {
// Turns sizes designed for 96 dpi into pixels and answers two custom tool tip hints. The scaling
// helpers all multiply by scaleFactor(), which is worked out anew on each call, so widgets keep
// the sizes they took earlier. A g_testFactor above 0 overrides the screen; 0 means not pinned.
qreal g_testFactor = 0.0;

// Without a display the style falls back to these.
constexpr int kToolTipShowDelayMs = 700;
const QSize kToolTipExtraSize(0, 0);
} // namespace

KVelkStyle::KVelkStyle(QStyle* base) : QProxyStyle(base) {}

KVelkStyle::~KVelkStyle() = default;

int KVelkStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const
{
    // The custom hints lie outside Qt's own StyleHint enumerators, so the switch compares plain
    // unsigned values.
    switch (static_cast<unsigned>(hint)) {
    case SH_ToolTipShowDelay:
        return kToolTipShowDelayMs;
    case SH_ToolTipExtraSize:
        // The cast gives null for missing or differently typed return data; the size is then not
        // delivered, though the answer is still 1.
        if (auto* variant = qstyleoption_cast<QStyleHintReturnVariant*>(returnData))
            variant->variant = QVariant::fromValue(kToolTipExtraSize);
        return 1;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

qreal KVelkStyle::scaleFactor()
{
    if (g_testFactor > 0.0)
        return g_testFactor;
    // As Qt's own style helper: 96 dpi when the application asks for it, else the primary
    // screen's logical dpi rounded.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 1.0;
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 1.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    // Rounded before dividing: 143.9 dpi becomes 144 and gives 1.5.
    const int dpi = qRound(screen->logicalDotsPerInchX());
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

void KVelkStyle::setScaleFactorForTesting(qreal factor)
{
    g_testFactor = factor > 0.0 ? factor : 0.0;
}

qreal KVelkStyle::dpiScaled(qreal value)
{
    return value * scaleFactor();
}

// Differs from dpiScaledInt() on fractions: at factor 1.5, 5 becomes 7.5, which is 8 here and 7
// there.
int KVelkStyle::dpiScaled(int value)
{
    return qRound(qreal(value) * scaleFactor());
}

int KVelkStyle::dpiScaledInt(int value)
{
    return int(std::trunc(qreal(value) * scaleFactor()));
}

QSize KVelkStyle::dpiScaledSize(const QSize& size)
{
    return QSize(dpiScaledInt(size.width()), dpiScaledInt(size.height()));
}

QMargins KVelkStyle::dpiScaledMargins(const QMargins& margins)
{
    return QMargins(dpiScaledInt(margins.left()), dpiScaledInt(margins.top()),
                    dpiScaledInt(margins.right()), dpiScaledInt(margins.bottom()));
}

qreal KVelkStyle::devicePixelRatioF()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? app->devicePixelRatio() : 1.0;
}

int KVelkStyle::toolTipShowDelay()
{
    return kToolTipShowDelayMs;
}

QSize KVelkStyle::toolTipExtraSize()
{
    return kToolTipExtraSize;
}
