// SPDX-License-Identifier: MIT
#include "kxhostdialog.h"

#include "kdrawhelper.h"
#include "kvelkstyle.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Builds the colour text for a style sheet, alpha included as 0 to 255. With no themed colour in
// play, opaque white comes out as "rgba(255,255,255,255)".
QString themeRgba(const QString& key, const QColor& def)
{
    const QColor c = KDrawHelper::getColorFromTheme(QStringLiteral("KxHostDialog"), key, def);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}
} // namespace

KxHostDialog::KxHostDialog(QWidget* parent, const QString& spyName)
    : KxShellDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setSpyName(this, spyName);
    setProperty("frameless", true);
    // Lets the style sheet paint the background and border of the frame, which has no system frame
    // of its own.
    setAttribute(Qt::WA_StyledBackground);

    m_titleRow = new QWidget(this);
    setSpyName(m_titleRow, QStringLiteral("titleRow"));
    m_icon = new QLabel(m_titleRow);
    setSpyName(m_icon, QStringLiteral("lbIcon"));
    // The message dialog renders its icon at this label's size, so changing the size here also
    // changes the pixmap it asks for.
    m_icon->setFixedSize(KVelkStyle::dpiScaledSize(QSize(24, 24)));
    m_icon->hide();
    m_title = new QLabel(m_titleRow);
    setSpyName(m_title, QStringLiteral("lbTitle"));
    m_title->setFixedHeight(KVelkStyle::dpiScaledInt(24));
    m_close = new QPushButton(m_titleRow);
    setSpyName(m_close, QStringLiteral("btnClose"));
    m_close->setFixedSize(KVelkStyle::dpiScaledSize(QSize(16, 16)));
    // Without focus the button cannot take the keyboard, so Escape and Return reach the dialog's
    // own keyPressEvent().
    m_close->setFocusPolicy(Qt::NoFocus);
    auto* titleLayout = new QHBoxLayout(m_titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(KVelkStyle::dpiScaledInt(10));
    titleLayout->addWidget(m_icon);
    titleLayout->addWidget(m_title);
    // The stretch takes up the spare width and pushes the close button to the right edge.
    titleLayout->addStretch(1);
    titleLayout->addWidget(m_close);

    m_body = new QWidget(this);
    setSpyName(m_body, QStringLiteral("dlgBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(KVelkStyle::dpiScaledMargins(QMargins(0, 12, 0, 24)));
    m_bodyLayout->setSpacing(KVelkStyle::dpiScaledInt(8));

    // Created without a parent; root takes ownership when the layout is added to it below.
    m_buttons = new QHBoxLayout;
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(KVelkStyle::dpiScaledInt(12));
    // This leading stretch keeps the buttons that addRowButton() appends later at the right, in
    // the order they are added.
    m_buttons->addStretch(1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(KVelkStyle::dpiScaledMargins(QMargins(24, 22, 24, 22)));
    root->setSpacing(0);
    root->addWidget(m_titleRow);
    // The stretch factor gives spare height to the body, so the title row and buttons keep their
    // own height.
    root->addWidget(m_body, 1);
    root->addLayout(m_buttons);

    // The five colours go in by one arg() call, which replaces all the markers in a single pass,
    // so inserted text is never scanned for markers again. %2 and %4 each serve several rules. The
    // rules with qtspyName or primary outrank the plain QLabel and QPushButton ones and match on
    // dynamic properties, so those must be set before a widget is polished.
    setStyleSheet(
        QStringLiteral("KxHostDialog{background:%1;border:1px solid %2;border-radius:4px;}"
                       "QLabel[qtspyName=\"lbTitle\"]{font-size:16px;font-weight:bold;color:%3;}"
                       "QLabel{font-size:14px;color:%4;}"
                       "QPushButton[qtspyName=\"btnClose\"]{border:none;image:url(:/shared/icons/"
                       "dialogbox_close_m_16.svg);background:transparent;}"
                       "QPushButton[qtspyName=\"btnClose\"]:hover{image:url(:/shared/icons/"
                       "dialogbox_close_m_16_hover.svg);}"
                       "QPushButton[qtspyName=\"btnClose\"]:pressed{image:url(:/shared/icons/"
                       "dialogbox_close_m_16_click.svg);}"
                       "QPushButton[primary=\"true\"]{background:%5;color:#ffffff;border:none;"
                       "border-radius:4px;padding:0 16px;}"
                       "QPushButton[primary=\"false\"]{background:#ffffff;color:%4;border:1px "
                       "solid %2;border-radius:4px;padding:0 16px;}")
            .arg(themeRgba(QStringLiteral("background"), QColor(255, 255, 255)),
                 themeRgba(QStringLiteral("border"), QColor(215, 217, 222)),
                 themeRgba(QStringLiteral("title-text"), QColor(36, 47, 68)),
                 themeRgba(QStringLiteral("text"), QColor(79, 93, 121)),
                 themeRgba(QStringLiteral("primary"), QColor(65, 127, 249))));

    // The lambda calls the virtual method at click time, so a derived dialog's override decides
    // what the button does.
    connect(m_close, &QPushButton::clicked, this, [this] { onCloseRequested(); });
    // The label covers part of the row and gets the mouse events there first, so both are filtered
    // to make the whole title area draggable.
    m_titleRow->installEventFilter(this);
    m_title->installEventFilter(this);
}

KxHostDialog::~KxHostDialog() = default;

QLabel* KxHostDialog::titleLabel() const
{
    return m_title;
}
QLabel* KxHostDialog::iconLabel() const
{
    return m_icon;
}
QPushButton* KxHostDialog::closeButton() const
{
    return m_close;
}
QWidget* KxHostDialog::body() const
{
    return m_body;
}
QVBoxLayout* KxHostDialog::bodyLayout() const
{
    return m_bodyLayout;
}
QHBoxLayout* KxHostDialog::buttonLayout() const
{
    return m_buttons;
}

// Sets both texts: the label is what the user sees in the frameless window, and the window title
// is what Get_Caption() returns.
void KxHostDialog::setTitleText(const QString& title)
{
    m_title->setText(title);
    setWindowTitle(title);
}

QPushButton* KxHostDialog::addRowButton(const QString& text, const QString& spyName, bool primary)
{
    auto* b = new QPushButton(text, this);
    setSpyName(b, spyName);
    b->setProperty("primary", primary);
    b->setMinimumSize(KVelkStyle::dpiScaledSize(QSize(80, 30)));
    b->setFocusPolicy(Qt::NoFocus);
    // QDialog would otherwise let Return click an auto-default button; here the derived dialogs
    // decide what Return does.
    b->setAutoDefault(false);
    m_buttons->addWidget(b);
    return b;
}

void KxHostDialog::setCloseResult(int code)
{
    m_closeResult = code;
}

int KxHostDialog::closeResult() const
{
    return m_closeResult;
}

// Shared end of the close button, Escape and a window-manager close. The code goes to done() as it
// is, so a preset result replaces it just when the close result is QDialog::Rejected (0), not with
// the default 2.
void KxHostDialog::onCloseRequested()
{
    done(m_closeResult);
}

bool KxHostDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_titleRow || watched == m_title) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                // Keeps the grab point relative to the window. A press at global (500,300) on a
                // window at (400,280) stores (100,20); moving to (550,310) then puts the window at
                // (450,290).
                m_dragOffset = e->globalPos() - pos();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(event);
            // A null offset means that no drag is running, so moves that did not start with a left
            // press here are passed on.
            if (!m_dragOffset.isNull() && (e->buttons() & Qt::LeftButton)) {
                move(e->globalPos() - m_dragOffset);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragOffset = QPoint();
        }
    }
    return KxShellDialog::eventFilter(watched, event);
}

// Escape is caught before QDialog sees it, because QDialog would reject with 0 instead of the
// close result.
void KxHostDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        onCloseRequested();
        return;
    }
    KxShellDialog::keyPressEvent(event);
}

void KxHostDialog::closeEvent(QCloseEvent* event)
{
    // A window-manager close is the close button.
    if (isVisible() && !m_closing) {
        // While the request runs, a further close event goes to the base class instead of asking a
        // second time.
        m_closing = true;
        onCloseRequested();
        m_closing = false;
        // An override may leave the dialog open, as the progress dialog does when its handler
        // refuses. The event is then ignored, so the window stays.
        event->setAccepted(!isVisible());
        return;
    }
    KxShellDialog::closeEvent(event);
}

void KxHostDialog::setSpyName(QObject* object, const QString& name)
{
    object->setProperty("qtspyName", name);
    if (object->objectName().isEmpty())
        object->setObjectName(name);
}
