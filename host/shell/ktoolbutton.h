// SPDX-License-Identifier: MIT
#pragma once

// The host's tool button: remembers whether a left press started on it (isPressed), and carries
// the command object it triggers (whose properties, like "postInfoSrc", describe the command).

#include "shell_global.h"

#include <QPointer>
#include <QToolButton>

class HOST_SHELL_EXPORT KToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit KToolButton(QWidget* parent = nullptr);
    ~KToolButton() override;

    // True from a left press on the button until the next left release.
    bool isPressed() const;

    QObject* command() const;
    void setCommand(QObject* command);

    // Filters installed by the host on buttons go through here; nothing is filtered.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QObject> m_command;
    bool m_pressed = false;
};
