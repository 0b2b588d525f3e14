// SPDX-License-Identifier: MIT
#pragma once

// DPI scaling for the module's widgets. The display factor is the host style's scale of one
// logical pixel; below 1.2 a display is not treated as high-DPI and nothing is scaled.
// GUI thread only.

#include <QMargins>
#include <QSize>
#include <QString>

// The current display factor (the override when one is set).
double displayFactor();
// Pins the display factor (host widgets included) until reset with 0 or less (tests).
void setDisplayFactorOverride(double factor);

bool isHighDpi();
// v times the factor, truncated, on high-DPI displays; v otherwise.
int dpiScaledInt(int v);
QMargins scaleMarginsForDpi(const QMargins& margins);
QSize scaleSizeForDpi(const QSize& size);
// Every "<digits>px" length multiplied by `factor` and rounded; other numbers stay.
QString scaleStyleSheetPx(const QString& sheet, double factor);
QString scaleStyleSheetForDpi(const QString& sheet);
