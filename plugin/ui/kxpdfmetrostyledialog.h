// SPDX-License-Identifier: MIT
#pragma once

// The base of every dialog window the module builds: a host shell dialog (so the dialog
// manager can create, show and close it by number) without the system frame.
// - a shadow border round it: the host's square one for radius < 1, else a rounded one;
// - dragging anywhere with the left button moves it;
// - Escape closes it with result 8 as a rejection, Return/Enter emit acceptedDialog();
// - it re-centres itself over its parent whenever the parent is resized;
// - a release on one of its host tool buttons is swallowed unless the button was pressed.
// The shadow border is a Qt child of the dialog. GUI thread only.

#include "kxshelldialog.h"

#include <QPoint>

class KShadowBorder;

class KxPdfMetroStyleDialog : public KxShellDialog
{
    Q_OBJECT
public:
    ~KxPdfMetroStyleDialog() override;

    // Dialogs of a plug-in module answer 1.
    std::int32_t Get_PluginFlag() override;

    KShadowBorder* shadowBorder() const { return m_shadowBorder; }

signals:
    void acceptedDialog();

protected:
    KxPdfMetroStyleDialog(QWidget* parent, bool withShadow, int radius);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    KShadowBorder* m_shadowBorder = nullptr;
    bool m_shown = false;
    QPoint m_dragOffset;
};
