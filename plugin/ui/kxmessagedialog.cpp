// SPDX-License-Identifier: MIT
#include "ui/kxmessagedialog.h"

#include "ui/kdpiscaling.h"
#include "ui/krostringsmapimpl.h"
#include "ui/kwidgetstyles.h"

#include "kapplication.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {
const QString kDialogTheme = QStringLiteral("KxPdfDialog");

// Not the opposite of isFalse: an empty value, or "True" with a capital, is neither. Each
// parameter gets its default this way: `!isFalse` means on unless switched off, `isTrue` means off
// unless asked for.
bool isTrue(const QString& v)
{
    return v == QLatin1String("true");
}
bool isFalse(const QString& v)
{
    return v == QLatin1String("false");
}

// The first of `key` and `fallback` that is not empty.
QString valueOr(IROStringsMap* map, const char* key, const char* fallback)
{
    const QString v = kMapValue(map, QLatin1String(key));
    return v.isEmpty() ? kMapValue(map, QLatin1String(fallback)) : v;
}

// Leaves `*value` alone when the text is empty, not a number or too large for an int, so the
// caller's initial value acts as the default.
bool decimal(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}
} // namespace

// The label has to exist before updateSkin(), which styles it. Label and layout belong to
// contentWidget() and are deleted with it.
KxMessageDialog::KxMessageDialog(QWidget* parent) : KxMessageDialogBase(parent)
{
    setProperty("qtspyName", QStringLiteral("PdfMsgDlg"));

    m_contentLabel = new QLabel(contentWidget());
    m_contentLabel->setProperty("qtspyName", QStringLiteral("TipContent"));
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentLabel->setContentsMargins(0, dpiScaledInt(4), 0, dpiScaledInt(4));

    m_contentLayout = new QVBoxLayout(contentWidget());
    m_contentLayout->setSpacing(0);
    m_contentLayout->setContentsMargins(scaleMarginsForDpi(QMargins(0, 12, 0, 24)));
    m_contentLayout->addWidget(m_contentLabel);
    m_contentLayout->addStretch();

    titleLabel()->setText(tr("Hint"));
    KApplication::addThemeChangeWidget(this);
    updateSkin();
}

// Undoes the registration made in the constructor, so that no theme change is sent to a deleted
// dialog.
KxMessageDialog::~KxMessageDialog()
{
    KApplication::removeThemeChangeWidget(this);
}

IShellDialogInit* KxMessageDialog::createShellDialog(QWidget* parent)
{
    return new KxMessageDialog(parent);
}

int KxMessageDialog::dialogId()
{
    return KDlgHostMessage;
}

// Texts, button visibility and margins are settled before adjustSize(), which measures them. A
// fixed Width or Height from the parameters survives it, since adjustSize() respects the size
// limits.
HRESULT KxMessageDialog::initialize()
{
    if (IROStringsMap* map = objParam())
        applyParameters(map);
    else
        applyDefaults();
    adjustSize();
    return KxMessageDialogBase::initialize();
}

void KxMessageDialog::applyDefaults()
{
    titleLabel()->setText(tr("Hint"));
    m_contentLabel->setText(tr("The document could not be saved. The file may be read-only, or "
                               "opend by another user."));
    yesOkButton()->setVisible(true);
    closeButton()->setVisible(true);
    cancelButton()->setVisible(false);
    m_contentLayout->setContentsMargins(scaleMarginsForDpi(QMargins(0, 12, 0, 24)));
}

// The order matters in places: the title is set before "ShowTitle" may clear it, and button texts
// come before hot keys. Without parameters to the contrary, OK and close are shown and cancel is
// hidden.
void KxMessageDialog::applyParameters(IROStringsMap* map)
{
    auto value = [map](const char* key) { return kMapValue(map, QLatin1String(key)); };

    // "ShowNo" and its texts belong to the host's dialog; this one has no third button.
    yesOkButton()->setVisible(!isFalse(valueOr(map, "ShowOK", "ShowYes")));
    cancelButton()->setVisible(isTrue(value("ShowCancel")));
    closeButton()->setVisible(!isFalse(value("ShowClose")));

    const QString title = value("Title");
    titleLabel()->setText(title.isEmpty() ? tr("Hint") : title);

    const QString style = value("Style");
    if (!style.isEmpty())
        setDialogStyle(style);

    QString tips = value("Tips");
    if (tips.isEmpty()) {
        int code = 0;
        // An explicit "Tips" text wins over the code. A missing, unreadable, zero or negative code
        // gives the general message; "2" adds the system's text for error 2.
        decimal(value("ErrorCode"), &code);
        // The host's language setting has no say on this platform: strerror speaks the locale's.
        tips = code >= 1 ? tr("The document could not be saved. %1")
                               .arg(QString::fromLocal8Bit(std::strerror(code)))
                         : tr("The document could not be saved. The file may be read-only, or "
                              "opend by another user.");
    }
    m_contentLabel->setText(tips);

    // Texts before hot keys, so a suffix follows the final text.
    const QString okText = valueOr(map, "OKTips", "YesTips");
    if (!okText.isEmpty())
        yesOkButton()->setText(okText);
    const QString cancelText = value("CancelTips");
    if (!cancelText.isEmpty())
        cancelButton()->setText(cancelText);
    setHotKey(yesOkButton(), valueOr(map, "OKHotKey", "YesHotKey"));
    setHotKey(cancelButton(), value("CancelHotKey"));
    setHotKey(closeButton(), value("CloseHotKey"));

    if (isFalse(value("isKeyPressEvent")))
        m_keyHandling = false;
    int modality = 0;
    if (decimal(value("Modality"), &modality))
        setModal(modality != 0);
    if (isTrue(value("ReleaseOnClose")))
        setAttribute(Qt::WA_DeleteOnClose);
    // The flag also makes dialogUserdataChanged() take the callback, so user data that arrives
    // before this point is not picked up. The unique connection keeps a repeated initialize() from
    // reporting the result twice.
    if (isTrue(value("bBtnClick"))) {
        m_callbackWanted = true;
        connect(this, &QDialog::finished, this, &KxMessageDialog::onFinished, Qt::UniqueConnection);
    }
    if (isFalse(value("ShowTitle")))
        titleLabel()->clear();
    // Width and Height are applied as given, without DPI scaling, unlike the margins below.
    int size = 0;
    if (decimal(value("Width"), &size))
        setFixedWidth(size);
    if (decimal(value("Height"), &size))
        setFixedHeight(size);
    if (isTrue(value("ContentSelectEnable")))
        m_contentLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // "10,20,10,30" means left, top, right, bottom; a part that is no number counts as 0. An
    // absent value splits into one empty part and so takes the default branch. With four parts the
    // inner margins are zeroed, so that the two sets do not add up.
    const QStringList margins = value("MainMargin").split(QLatin1Char(','));
    if (margins.size() == 4) {
        const QMargins m(margins.at(0).toInt(), margins.at(1).toInt(), margins.at(2).toInt(),
                         margins.at(3).toInt());
        mainLayout()->setContentsMargins(scaleMarginsForDpi(m));
        m_contentLayout->setContentsMargins(0, 0, 0, 0);
    } else {
        m_contentLayout->setContentsMargins(scaleMarginsForDpi(QMargins(0, 12, 0, 24)));
    }
}

// A label without a Latin letter in its last three characters gets the key as a suffix, "确定" with
// "Y" becoming "确定(Y)"; "OK" stays as it is. A second call finds the Y and adds nothing. The
// shortcut is set last because setText() replaces a button's shortcut.
void KxMessageDialog::setHotKey(QAbstractButton* button, const QString& key)
{
    if (key.isEmpty())
        return;
    const QString text = button->text();
    const QString tail = text.right(3);
    const bool hasLatinLetter = std::any_of(
        tail.begin(), tail.end(), [](QChar c) { return c.unicode() < 128 && c.isLetter(); });
    if (!hasLatinLetter)
        button->setText(text + QStringLiteral("(%1)").arg(key));
    button->setShortcut(QKeySequence(key));
}

// The label gets the same style value as the rest, which is what the [Style="Warning"] rule in
// updateSkin() matches.
void KxMessageDialog::setDialogStyle(const QString& style)
{
    applyStyleProperty(m_contentLabel, style);
    KxMessageDialogBase::setDialogStyle(style);
}

void KxMessageDialog::updateSkin()
{
    m_contentLabel->setStyleSheet(
        QStringLiteral("QLabel{line-height: %1px;font-size: %2px;color: %3;}"
                       "QLabel[Style=\"Warning\"]{line-height: %1px;font-size: %2px;color: %4;}")
            .arg(dpiScaledInt(22))
            .arg(dpiScaledInt(14))
            .arg(themeColorRgba(kDialogTheme, QStringLiteral("text"), QColor(79, 93, 121)))
            .arg(themeColorRgba(kDialogTheme, QStringLiteral("text"), QColor("#666666"))));
    KxMessageDialogBase::updateSkin();
}

// The base event handler does not see the theme change; the base class is restyled through its own
// updateSkin() instead.
bool KxMessageDialog::event(QEvent* event)
{
    if (event->type() == KApplication::ThemeChangeEvent) {
        updateSkin();
        return true;
    }
    return KxMessageDialogBase::event(event);
}

// With key handling switched off, every key that arrives here is dropped, Escape included.
void KxMessageDialog::keyPressEvent(QKeyEvent* event)
{
    if (!m_keyHandling)
        return;
    switch (event->key()) {
    case Qt::Key_Escape:
        doCancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // isHidden() tells whether the button itself was hidden, whereas isVisible() would also
        // depend on its parents. With no OK button, Return does nothing.
        if (!yesOkButton()->isHidden())
            doYesOK();
        return;
    default:
        KxMessageDialogBase::keyPressEvent(event);
        return;
    }
}

void KxMessageDialog::showEvent(QShowEvent* event)
{
    raise();
    KxMessageDialogBase::showEvent(event);
    // Done after the base handler, when the content width is known; a word-wrapped label needs
    // that width to work out its height.
    m_contentLabel->setFixedWidth(contentWidget()->width());
}

// User data must point to a ResultCallback when the callback was asked for, as the cast checks
// nothing. The callback is copied, so onFinished() does not depend on the caller's object; null
// user data clears it.
int KxMessageDialog::dialogUserdataChanged()
{
    if (m_callbackWanted) {
        if (auto* callback = static_cast<ResultCallback*>(userData()))
            m_callback = *callback;
        else
            m_callback = nullptr;
    }
    return 0;
}

void KxMessageDialog::onFinished(int result)
{
    if (m_callback)
        m_callback(result);
}
