// SPDX-License-Identifier: MIT
#pragma once

// A widget that lies round a host window and follows it: its geometry is the host's outset by
// the shadow width on every side, it shows and hides with the host, and it fills
// KStyleOptionShadowBorder for painting. Subclasses paint.
//
// embedded false: the border is its own frameless, translucent, input-transparent tool window
// (a Qt child of `parent` for ownership only); the host is a top-level window.
// embedded true: the border is a child widget of `parent`, which must also be the host's parent,
// and is kept stacked directly under the host.
// The border watches the host with an event filter; it is deleted with `parent`. GUI thread only.

#include "shell_global.h"

#include "kstyleoptionshadowborder.h"

#include <QPointer>
#include <QWidget>

class HOST_SHELL_EXPORT KLiteShadowBorder : public QWidget
{
    Q_OBJECT
public:
    KLiteShadowBorder(QWidget* host, QWidget* parent, bool embedded, int shadowWidth);
    ~KLiteShadowBorder() override;

    QWidget* hostWidget() const;
    bool isEmbedded() const;

    int shadowWidth() const;
    void setShadowWidth(int width);
    int titleHeight() const;
    void setTitleHeight(int height);
    double shadowOpacity() const;
    void setShadowOpacity(double opacity);
    // Frame kinds reported in the style option.
    bool isActiveFrame() const;
    void setActiveFrame(bool active);
    bool isPlainFrame() const;
    void setPlainFrame(bool plain);

    // The geometry the border takes for the host's current geometry.
    QRect borderGeometry() const;
    // Re-reads the host's geometry and visibility.
    void updateFromHost();

    virtual void initStyleOption(KStyleOptionShadowBorder* option) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_host;
    bool m_embedded = false;
    int m_shadowWidth = 0;
    int m_titleHeight = 0;
    double m_opacity = 1.0;
    bool m_activeFrame = false;
    bool m_plainFrame = true;
};
