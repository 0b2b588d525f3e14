// SPDX-License-Identifier: MIT
#pragma once

// The rounded shadow border of the module's dialogs: the host border's geometry and visibility
// tracking, with its own painting (rounded corners of `radius`, theme-driven gradients).
// Makes the host window translucent so the dialog can paint its own rounded background.

#include "kshadowborder.h"

class KxPdfRadiusShadowBorder : public KShadowBorder
{
    Q_OBJECT
public:
    KxPdfRadiusShadowBorder(QWidget* host, QWidget* parent, bool embedded, int shadowWidth,
                            int radius);
    ~KxPdfRadiusShadowBorder() override;

    int radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius = 0;
};
