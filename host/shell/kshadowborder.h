// SPDX-License-Identifier: MIT
#pragma once

// The host's shadow border: a square drop shadow round its host window, fading outwards, and a
// frame line round the host in the theme's border colours ("KMainwindow": "mainborder",
// "mainborder-active"). See KLiteShadowBorder for geometry and ownership.

#include "kliteshadowborder.h"

class HOST_SHELL_EXPORT KShadowBorder : public KLiteShadowBorder
{
    Q_OBJECT
public:
    KShadowBorder(QWidget* host, QWidget* parent, bool embedded, int shadowWidth);
    ~KShadowBorder() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
