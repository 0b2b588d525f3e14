// SPDX-License-Identifier: MIT
#include "ui/kxpdfmetrostyledialog.h"

#include "ui/kxpdfradiusshadowborder.h"

#include "kapplication.h"
#include "kshadowborder.h"
#include "ktoolbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {
// Runs a frameless shell dialog: the constructor drops the system frame, adds the shadow border
// and starts watching the parent, and the event handlers take over what the frame would have
// offered. A left press stores the cursor's offset from the window, moves apply it and the release
// clears it. Two kinds of object pass through eventFilter(): the parent, whose resizes re-centre
// the dialog, and the KToolButton children that showEvent() registers.
constexpr int kShadowWidth = 20;
constexpr int kEscapeResult = 8;
} // namespace

KxPdfMetroStyleDialog::KxPdfMetroStyleDialog(QWidget* parent, bool withShadow, int radius)
    : KxShellDialog(parent)
{
    if (KAppSkin* skin = KApplication::skin())
        skin->clearFundamentalStyleHint(this);
    KxStyleDialog::setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMouseTracking(true);
    if (withShadow) {
        if (radius < 1)
            m_shadowBorder = new KShadowBorder(this, this, false, kShadowWidth);
        else
            m_shadowBorder = new KxPdfRadiusShadowBorder(this, this, false, kShadowWidth, radius);
    }
    if (QWidget* p = parentWidget())
        p->installEventFilter(this);
}

KxPdfMetroStyleDialog::~KxPdfMetroStyleDialog()
{
    if (QWidget* p = parentWidget())
        p->removeEventFilter(this);
}

std::int32_t KxPdfMetroStyleDialog::Get_PluginFlag()
{
    return 1;
}

bool KxPdfMetroStyleDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* button = qobject_cast<KToolButton*>(watched)) {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        // A release without a press on the button (the press began elsewhere) must not click.
        if (!button->isPressed()) {
            event->accept();
            return true;
        }
        return button->eventFilter(watched, event);
    }
    if (QWidget* p = parentWidget(); p && watched == p) {
        // Both centres are relative to their own widget, so only the parent's origin is mapped to
        // the screen. With a parent of 800 x 600 at (100, 100) and a dialog of 380 x 174, the new
        // position is (100 + 399 - 189, 100 + 299 - 86) = (310, 313).
        if (event->type() == QEvent::Resize)
            move(p->mapToGlobal(QPoint(0, 0)) + p->rect().center() - rect().center());
        return false;
    }
    return KxStyleDialog::eventFilter(watched, event);
}

void KxPdfMetroStyleDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragOffset = event->globalPos() - pos();
    event->accept();
}

void KxPdfMetroStyleDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragOffset = QPoint();
    event->accept();
}

void KxPdfMetroStyleDialog::mouseMoveEvent(QMouseEvent* event)
{
    // (0, 0) doubles as "no drag", so a press exactly at pos() starts none.
    if (m_dragOffset.isNull() || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The point that was grabbed stays under the cursor: a press at (350, 210) on a window at
    // (300, 200) stores (50, 10), and a move to (360, 230) puts the window at (310, 220).
    move(event->globalPos() - m_dragOffset);
    event->accept();
}

void KxPdfMetroStyleDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // reject() ends the dialog, so the result has to be in place first.
        setDialogResult(kEscapeResult);
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Nothing closes here: what Return does is up to whoever is connected to the signal. The
        // base class does not see the key either.
        emit acceptedDialog();
        return;
    default:
        KxStyleDialog::keyPressEvent(event);
        return;
    }
}

void KxPdfMetroStyleDialog::paintEvent(QPaintEvent* event)
{
    // The window is translucent under a rounded border: paint the style-sheet background
    // (with its rounded corners) ourselves.
    if (qobject_cast<KxPdfRadiusShadowBorder*>(m_shadowBorder)) {
        // The cast gives null without a shadow as well as for the square border, so this branch
        // runs for the rounded border alone.
        QStyleOption option;
        option.initFrom(this);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    QWidget::paintEvent(event);
}

void KxPdfMetroStyleDialog::showEvent(QShowEvent* event)
{
    // Deferred to the first show because the buttons that subclasses create do not exist yet while
    // this constructor runs. The flag keeps later shows from repeating the search.
    if (!m_shown) {
        m_shown = true;
        const auto buttons = findChildren<KToolButton*>();
        for (KToolButton* button : buttons)
            button->installEventFilter(this);
    }
    KxShellDialog::showEvent(event);
}
