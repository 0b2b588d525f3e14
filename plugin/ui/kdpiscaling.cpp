// SPDX-License-Identifier: MIT
#include "ui/kdpiscaling.h"

#include "kvelkstyle.h"

#include <QRegularExpression>

namespace {
// Scales integers, margins, sizes and style sheet lengths by the factor that KVelkStyle reports.
// The ForDpi helpers and dpiScaledInt() compare it with this threshold first and hand their input
// back below it, while scaleStyleSheetPx() applies whatever factor it is given.
constexpr double kHighDpiThreshold = 1.2;
} // namespace

// One factor for the host's widgets and ours, so a pinned factor scales both alike.
double displayFactor()
{
    return KVelkStyle::scaleFactor();
}

void setDisplayFactorOverride(double factor)
{
    KVelkStyle::setScaleFactorForTesting(factor);
}

bool isHighDpi()
{
    return displayFactor() >= kHighDpiThreshold;
}

int dpiScaledInt(int v)
{
    const double factor = displayFactor();
    if (factor < kHighDpiThreshold)
        return v;
    // The cast drops the fraction towards zero: at 1.5, 5 becomes 7 and -5 becomes -7.
    return static_cast<int>(v * factor);
}

QMargins scaleMarginsForDpi(const QMargins& margins)
{
    if (!isHighDpi())
        return margins;
    return QMargins(dpiScaledInt(margins.left()), dpiScaledInt(margins.top()),
                    dpiScaledInt(margins.right()), dpiScaledInt(margins.bottom()));
}

QSize scaleSizeForDpi(const QSize& size)
{
    if (!isHighDpi())
        return size;
    return QSize(dpiScaledInt(size.width()), dpiScaledInt(size.height()));
}

QString scaleStyleSheetPx(const QString& sheet, double factor)
{
    if (sheet.isEmpty())
        return sheet;
    static const QRegularExpression pxLength(QStringLiteral("\\d+px"),
                                             QRegularExpression::InvertedGreedinessOption);
    QString out = sheet;
    int from = 0;
    for (;;) {
        const QRegularExpressionMatch match = pxLength.match(out, from);
        if (!match.hasMatch())
            break;
        const int p = match.capturedStart();
        const int digits = match.capturedLength() - 2;
        const int n = out.midRef(p, digits).toInt();
        const QString scaled = QString::number(qRound(n * factor));
        // Only the digits are replaced; the unit stays. At 1.5, "10px" becomes "15px".
        out.replace(p, digits, scaled);
        const int q = p + scaled.size();
        if (q > out.size() - 2)
            break;
        // Resumes inside the "px" just passed, behind the new digits, so a scaled number is not
        // matched and scaled again.
        from = q + 1;
    }
    return out;
}

QString scaleStyleSheetForDpi(const QString& sheet)
{
    const double factor = displayFactor();
    if (factor < kHighDpiThreshold)
        return sheet;
    return scaleStyleSheetPx(sheet, factor);
}
