// SPDX-License-Identifier: MIT
#include "ktoolbutton.h"

#include <QMouseEvent>

// Follows a left press through the two mouse handlers and holds the command through a QPointer, so
// command() turns null once that object is destroyed.
KToolButton::KToolButton(QWidget* parent) : QToolButton(parent)
{
    setProperty("qtspyName", QStringLiteral("KToolButton"));
}

KToolButton::~KToolButton() = default;

bool KToolButton::isPressed() const
{
    return m_pressed;
}

QObject* KToolButton::command() const
{
    return m_command;
}

void KToolButton::setCommand(QObject* command)
{
    m_command = command;
}

bool KToolButton::eventFilter(QObject* watched, QEvent* event)
{
    return QToolButton::eventFilter(watched, event);
}

void KToolButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && hitButton(event->pos()))
        m_pressed = true;
    QToolButton::mousePressEvent(event);
}

void KToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class emits clicked() in this call, so its slots still see isPressed() as true; the
    // flag drops afterwards.
    QToolButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
}
