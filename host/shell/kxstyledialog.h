// SPDX-License-Identifier: MIT
#pragma once

// The host style's dialog: a QDialog that can drop the system frame without losing its
// visibility, and that carries the DPI helpers of the host style. GUI thread only.

#include "shell_global.h"

#include <QDialog>

class HOST_SHELL_EXPORT KxStyleDialog : public QDialog
{
    Q_OBJECT
public:
    explicit KxStyleDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~KxStyleDialog() override;

    // Like QWidget::setWindowFlags, but a visible dialog stays visible (Qt hides a widget whose
    // flags change). Frameless flags also turn on the frameless property below.
    void setWindowFlags(Qt::WindowFlags flags);
    bool isFrameless() const;

    // Shorthands for KVelkStyle's scaling.
    static int dpiScaled(int value);
    static QSize dpiScaledSize(const QSize& size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
