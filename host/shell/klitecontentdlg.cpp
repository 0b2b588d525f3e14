// SPDX-License-Identifier: MIT
#include "klitecontentdlg.h"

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
// Builds a message box from plain widgets and turns each way of closing it into a result code. The
// constructor creates the rows and connects the buttons; the setters then change texts, visibility
// and the stored codes. A button click, the title close button, Escape and a window close all end
// in finishWith(), which passes the code to done(). Codes are read at the moment of closing, so
// they can be changed up to then. Dragging is separate: eventFilter() moves the window while title
// hit testing is on.
const char* const kButtonSpyNames[3] = {"liteButton0", "liteButton1", "liteButton2"};

// NoIcon and unknown values give an empty path, which the constructor takes as the sign to leave
// out the icon label, so the text starts at the left edge.
QString iconPath(int iconType)
{
    switch (iconType) {
    case KLiteContentDlg::InformationIcon:
        return QStringLiteral(":/icons_svg/32x32/Pdf_Information.svg");
    case KLiteContentDlg::WarningIcon:
        return QStringLiteral(":/icons_svg/32x32/Pdf_Link_NewWarning.svg");
    case KLiteContentDlg::ErrorIcon:
        return QStringLiteral(":/icons_svg/32x32/Pdf_ExportFile_Fail.svg");
    case KLiteContentDlg::QuestionIcon:
        return QStringLiteral(":/icons_svg/32x32/Pdf_Question.svg");
    default:
        return QString();
    }
}
} // namespace

KLiteContentDlg::KLiteContentDlg(QWidget* parent, int iconType)
    : KxStyleDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("KLiteContentDlg"));
    setProperty("qtspyName", QStringLiteral("KLiteContentDlg"));
    setProperty("frameless", true);

    m_titleRow = new QWidget(this);
    m_titleRow->setProperty("qtspyName", QStringLiteral("liteTitleRow"));
    m_icon = new QLabel(m_titleRow);
    m_icon->setProperty("qtspyName", QStringLiteral("liteTitleIcon"));
    // setTitleIcon() renders its pixmap at this size, so the fixed size has to be set here first.
    m_icon->setFixedSize(KVelkStyle::dpiScaledSize(QSize(20, 20)));
    // A hidden widget takes no room in the layout, so the title starts at the left until
    // setTitleIcon() supplies an icon.
    m_icon->hide();
    m_title = new QLabel(m_titleRow);
    m_title->setProperty("qtspyName", QStringLiteral("liteTitle"));
    m_title->setObjectName(QStringLiteral("liteTitle"));
    m_close = new QPushButton(m_titleRow);
    m_close->setProperty("qtspyName", QStringLiteral("liteClose"));
    m_close->setObjectName(QStringLiteral("liteClose"));
    m_close->setFixedSize(KVelkStyle::dpiScaledSize(QSize(16, 16)));
    // Keeps the close button out of the tab order and stops a click from taking the focus away
    // from the buttons below.
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setIcon(QIcon(QStringLiteral(":/shared/icons/dialogbox_close_m_16.svg")));
    m_close->setFlat(true);

    auto* titleLayout = new QHBoxLayout(m_titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(KVelkStyle::dpiScaledInt(8));
    titleLayout->addWidget(m_icon);
    titleLayout->addWidget(m_title);
    titleLayout->addStretch(1);
    titleLayout->addWidget(m_close);

    auto* body = new QWidget(this);
    body->setProperty("qtspyName", QStringLiteral("liteBody"));
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(KVelkStyle::dpiScaledInt(12));
    const QString typeIcon = iconPath(iconType);
    if (!typeIcon.isEmpty()) {
        auto* typeLabel = new QLabel(body);
        typeLabel->setProperty("qtspyName", QStringLiteral("liteTypeIcon"));
        typeLabel->setPixmap(QIcon(typeIcon).pixmap(KVelkStyle::dpiScaledSize(QSize(32, 32))));
        bodyLayout->addWidget(typeLabel, 0, Qt::AlignTop);
    }
    m_content = new QLabel(body);
    m_content->setProperty("qtspyName", QStringLiteral("liteContent"));
    m_content->setObjectName(QStringLiteral("liteContent"));
    m_content->setWordWrap(true);
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A word-wrapped label can shrink to a very narrow column; the minimum keeps short texts on
    // readable lines. At factor 1.5 it is 420 pixels.
    m_content->setMinimumWidth(KVelkStyle::dpiScaledInt(280));
    bodyLayout->addWidget(m_content, 1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(KVelkStyle::dpiScaledInt(10));
    buttonRow->addStretch(1);
    const QString texts[3] = {tr("OK"), tr("No"), tr("Cancel")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(texts[i], this);
        b->setProperty("qtspyName", QString::fromLatin1(kButtonSpyNames[i]));
        b->setObjectName(QString::fromLatin1(kButtonSpyNames[i]));
        b->setMinimumSize(KVelkStyle::dpiScaledSize(QSize(72, 30)));
        // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would
        // then take Enter itself. With this off, Enter reaches keyPressEvent() and means button 0
        // even while button 2 has the focus.
        b->setAutoDefault(false);
        buttonRow->addWidget(b);
        m_buttons[size_t(i)] = b;
        // The index is captured by value but the result is looked up on click, so a later
        // setButtonResult() still takes effect.
        connect(b, &QPushButton::clicked, this, [this, i] { finishWith(m_results[size_t(i)]); });
    }
    // The third choice is opt-in: callers show it with setButtonVisible(1, true).
    m_buttons[1]->hide();
    connect(m_close, &QPushButton::clicked, this, [this] { finishWith(m_closeResult); });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(KVelkStyle::dpiScaledMargins(QMargins(20, 16, 20, 20)));
    root->setSpacing(KVelkStyle::dpiScaledInt(16));
    root->addWidget(m_titleRow);
    root->addWidget(body, 1);
    root->addLayout(buttonRow);

    // %1 is the background, %2 the outline of the dialog and of buttons 1 and 2, %3 the title
    // colour and %4 the colour of the content and of those two buttons' text. The #selectors match
    // the object names set above, so a renamed widget loses its style. Theme colours are read
    // once, here; a dialog that already exists does not follow a later theme change.
    setStyleSheet(
        QStringLiteral(
            "KLiteContentDlg{background:%1;border:1px solid %2;}"
            "QLabel#liteTitle{font-size:14px;font-weight:bold;color:%3;}"
            "QLabel#liteContent{font-size:13px;color:%4;}"
            "QPushButton#liteButton0{background:#417ff9;color:#ffffff;border:none;border-radius:"
            "4px;padding:0 16px;}"
            "QPushButton#liteButton0:hover{background:#608dfa;}"
            "QPushButton#liteButton0:pressed{background:#1f72f1;}"
            "QPushButton#liteButton1,QPushButton#liteButton2{background:#ffffff;color:%4;border:"
            "1px solid %2;border-radius:4px;padding:0 16px;}"
            "QPushButton#liteButton1:hover,QPushButton#liteButton2:hover{background:#edf0f2;}"
            "QPushButton#liteClose{border:none;background:transparent;}")
            .arg(KDrawHelper::getColorFromTheme(QStringLiteral("KLiteContentDlg"),
                                                QStringLiteral("background"), Qt::white)
                     .name(),
                 KDrawHelper::getColorFromTheme(QStringLiteral("KLiteContentDlg"),
                                                QStringLiteral("border"), QColor(0xd7, 0xd9, 0xde))
                     .name(),
                 KDrawHelper::getColorFromTheme(QStringLiteral("KLiteContentDlg"),
                                                QStringLiteral("title-text"), QColor(36, 47, 68))
                     .name(),
                 KDrawHelper::getColorFromTheme(QStringLiteral("KLiteContentDlg"),
                                                QStringLiteral("text"), QColor(79, 93, 121))
                     .name()));
    // Has Qt draw the background from the style sheet on the dialog itself.
    setAttribute(Qt::WA_StyledBackground);

    // eventFilter() handles drags for these two objects only, so both the title text and the empty
    // part of the row can start one.
    m_titleRow->installEventFilter(this);
    m_title->installEventFilter(this);
}

KLiteContentDlg::~KLiteContentDlg() = default;

void KLiteContentDlg::setTitle(const QString& title)
{
    m_title->setText(title);
    setWindowTitle(title);
}

QString KLiteContentDlg::title() const
{
    return m_title->text();
}

// A null icon hides the label again, which gives its space back to the title.
void KLiteContentDlg::setTitleIcon(const QIcon& icon)
{
    m_icon->setPixmap(icon.pixmap(m_icon->size()));
    m_icon->setVisible(!icon.isNull());
}

void KLiteContentDlg::setContent(const QString& content)
{
    m_content->setText(content);
}

QString KLiteContentDlg::content() const
{
    return m_content->text();
}

void KLiteContentDlg::setButtonText(int button, const QString& text)
{
    if (QPushButton* b = getButton(button))
        b->setText(text);
}

void KLiteContentDlg::setButtonVisible(int button, bool visible)
{
    if (QPushButton* b = getButton(button))
        b->setVisible(visible);
}

void KLiteContentDlg::setButtonResult(int button, int result)
{
    if (button >= 0 && button < 3)
        m_results[size_t(button)] = result;
}

// Answers -1 for an index out of range, which looks the same as a button whose result was set to
// -1.
int KLiteContentDlg::buttonResult(int button) const
{
    return button >= 0 && button < 3 ? m_results[size_t(button)] : -1;
}

void KLiteContentDlg::setCloseButtonResult(int result)
{
    m_closeResult = result;
}

int KLiteContentDlg::closeButtonResult() const
{
    return m_closeResult;
}

QPushButton* KLiteContentDlg::getButton(int button) const
{
    return button >= 0 && button < 3 ? m_buttons[size_t(button)] : nullptr;
}

QPushButton* KLiteContentDlg::closeButton() const
{
    return m_close;
}

// Clearing the offset also ends a drag in progress; the next one needs a new press.
void KLiteContentDlg::setTitleHitTest(bool enabled)
{
    m_titleHitTest = enabled;
    m_dragOffset = QPoint();
}

bool KLiteContentDlg::titleHitTest() const
{
    return m_titleHitTest;
}

int KLiteContentDlg::exec()
{
    // The size must be settled before centring, because rect() is read below.
    adjustSize();
    if (QWidget* p = parentWidget()) {
        const QPoint center = p->mapToGlobal(p->rect().center());
        // Puts the two centres on each other. With the parent's centre at (500, 400) and a 300x200
        // dialog, rect().center() is (149, 99) and the dialog moves to (351, 301). Without a
        // parent this step is skipped.
        move(center - rect().center());
    }
    return KxStyleDialog::exec();
}

bool KLiteContentDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (m_titleHitTest && (watched == m_titleRow || watched == m_title)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                // Remembers where inside the window it was grabbed. A dialog at (100, 100) pressed
                // at (130, 110) stores (30, 10); when the mouse reaches (180, 150) it moves to
                // (150, 140).
                m_dragOffset = e->globalPos() - pos();
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            // A null offset means that no drag is running. The root margins keep the title row off
            // the window's corner, so a press on the row does not produce that value itself.
            if (!m_dragOffset.isNull() && (e->buttons() & Qt::LeftButton)) {
                move(e->globalPos() - m_dragOffset);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_dragOffset = QPoint();
            break;
        default:
            break;
        }
    }
    return KxStyleDialog::eventFilter(watched, event);
}

// Escape must not reach QDialog, which would reject() with result 0 instead of m_closeResult.
void KLiteContentDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        finishWith(m_closeResult);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is swallowed even when button 0 is hidden or disabled, so it cannot trigger
        // another button. click() is used rather than finishWith() so that other slots connected
        // to the button run too.
        if (m_buttons[0]->isVisible() && m_buttons[0]->isEnabled())
            m_buttons[0]->click();
        return;
    default:
        KxStyleDialog::keyPressEvent(event);
    }
}

void KLiteContentDlg::closeEvent(QCloseEvent* event)
{
    // A window-manager close counts as the title close button.
    if (isVisible() && !m_finishing) {
        // Left to QDialog, a close would end as reject() with result 0; here the caller gets
        // m_closeResult.
        finishWith(m_closeResult);
        event->accept();
        return;
    }
    KxStyleDialog::closeEvent(event);
}

// The flag covers the time inside done(): a close event arriving then goes to the base class and
// does not finish a second time with m_closeResult. It is written again after done(), so slots on
// finished() must not delete the dialog directly; deleteLater() fits.
void KLiteContentDlg::finishWith(int result)
{
    m_finishing = true;
    done(result);
    m_finishing = false;
}
