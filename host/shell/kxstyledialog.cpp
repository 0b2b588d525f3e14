// SPDX-License-Identifier: MIT
#include "kxstyledialog.h"

#include "kvelkstyle.h"

#include <QVariant>

// Wraps QDialog so that changing the window flags keeps a visible dialog on screen and its
// frameless property in step with the flags; key presses and filtered events go to QDialog
// unchanged.
KxStyleDialog::KxStyleDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

KxStyleDialog::~KxStyleDialog() = default;

void KxStyleDialog::setWindowFlags(Qt::WindowFlags flags)
{
    // Read before the call, which may hide the window; a dialog that was hidden already is not
    // shown.
    const bool wasVisible = isVisible();
    QDialog::setWindowFlags(flags);
    setProperty("frameless", bool(flags & Qt::FramelessWindowHint));
    if (wasVisible && !isVisible())
        show();
}

bool KxStyleDialog::isFrameless() const
{
    return windowFlags() & Qt::FramelessWindowHint;
}

int KxStyleDialog::dpiScaled(int value)
{
    return KVelkStyle::dpiScaled(value);
}

QSize KxStyleDialog::dpiScaledSize(const QSize& size)
{
    return KVelkStyle::dpiScaledSize(size);
}

bool KxStyleDialog::eventFilter(QObject* watched, QEvent* event)
{
    return QDialog::eventFilter(watched, event);
}

void KxStyleDialog::keyPressEvent(QKeyEvent* event)
{
    QDialog::keyPressEvent(event);
}
