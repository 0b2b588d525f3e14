// SPDX-License-Identifier: MIT
#pragma once

// What a shadow border paints from: filled by KLiteShadowBorder::initStyleOption.

#include <QRect>
#include <QStyleOption>

class KStyleOptionShadowBorder : public QStyleOption
{
public:
    enum StyleOptionType { Type = SO_CustomBase + 0x5b };
    enum StyleOptionVersion { Version = 1 };

    KStyleOptionShadowBorder() : QStyleOption(Version, Type) {}

    int titleHeight = 0;      // top part of the frame drawn in the normal colour (active frame)
    int shadowWidth = 0;      // width of the shadow band, pixels
    double opacity = 1.0;     // multiplies every shadow alpha, 0..1
    QRect hostRect;           // the host window in the border's coordinates
    bool drawShadow = true;   // false: frame only (host maximised or full screen)
    bool activeFrame = false; // frame in two colours: normal title part, active rest
    bool plainFrame = true;   // frame as one rounded outline (when activeFrame is false)
};
