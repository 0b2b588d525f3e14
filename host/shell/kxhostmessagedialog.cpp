// SPDX-License-Identifier: MIT
#include "kxhostmessagedialog.h"

#include "kvelkstyle.h"

#include "irostringsmap.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {
// A null map, a failed lookup and an empty value all come back as an empty string, so callers
// cannot tell them apart and treat each as "not given".
QString mapValue(IROStringsMap* map, const char* key)
{
    if (!map)
        return QString();
    // utf16() points into this string's buffer, so the string has to live until the lookup has
    // returned.
    const QString k = QString::fromLatin1(key);
    KBstr value;
    if (kFailed(map->value(reinterpret_cast<const char16_t*>(k.utf16()), value.put())))
        return QString();
    return value.toQString();
}

// First of the two keys that has a non-empty value.
QString eitherValue(IROStringsMap* map, const char* key, const char* standIn)
{
    const QString v = mapValue(map, key);
    return v.isEmpty() ? mapValue(map, standIn) : v;
}

// The match is exact: "True" and "1" count as neither true nor false. A missing value fails both
// tests, so a caller gets "off by default" with isTrue() and "on by default" with !isFalse().
bool isTrue(const QString& v)
{
    return v == QLatin1String("true");
}
bool isFalse(const QString& v)
{
    return v == QLatin1String("false");
}

QString defaultErrorText()
{
    return KxHostMessageDialog::tr(
        "The document could not be saved. The file may be read-only, or opend by another user.");
}
} // namespace

// Sets up a complete dialog that works without a map: one OK button, the default title and the
// default error text. All three buttons exist from the start and initialize() just shows or hides
// them, so the accessors never return null.
KxHostMessageDialog::KxHostMessageDialog(QWidget* parent)
    : KxHostDialog(parent, QStringLiteral("KxHostMessageDialog"))
{
    m_content = new QLabel(body());
    setSpyName(m_content, QStringLiteral("TipContent"));
    m_content->setWordWrap(true);
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_content->setContentsMargins(0, 4, 0, 4);
    m_content->setMinimumHeight(KVelkStyle::dpiScaledInt(46));
    body()->setFixedWidth(KVelkStyle::dpiScaledInt(332));
    bodyLayout()->addWidget(m_content);
    bodyLayout()->addStretch(1);

    m_yes = addRowButton(tr("OK"), QStringLiteral("btnYesOK"), true);
    m_no = addRowButton(tr("No"), QStringLiteral("btnNo"), false);
    m_cancel = addRowButton(tr("Cancel"), QStringLiteral("btnCancel"), false);
    m_no->hide();
    m_cancel->hide();
    setMinimumSize(KVelkStyle::dpiScaledSize(QSize(380, 174)));
    setTitleText(tr("Hint"));
    m_content->setText(defaultErrorText());

    connect(m_yes, &QPushButton::clicked, this, &KxHostMessageDialog::onYesClicked);
    connect(m_no, &QPushButton::clicked, this, [this] { done(KDlgResultNo); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(KDlgResultCancel); });
    setCloseResult(KDlgResultCancel);
}

KxHostMessageDialog::~KxHostMessageDialog() = default;

// Applies the map on top of the constructor's defaults. Set_ObjParam() has to come first, as the
// map is read once, here. Several steps depend on those before them: button texts precede hot
// keys, and the size is adjusted last.
HRESULT KxHostMessageDialog::initialize()
{
    IROStringsMap* map = objParam();
    if (!map) {
        adjustSize();
        return KxHostDialog::initialize();
    }

    // OK and close stay unless the map says "false"; No and Cancel need an explicit "true". With
    // "ShowOK" missing and "ShowYes" = "false", the OK button is hidden.
    m_yes->setVisible(!isFalse(eitherValue(map, "ShowOK", "ShowYes")));
    m_no->setVisible(isTrue(mapValue(map, "ShowNo")));
    m_cancel->setVisible(isTrue(mapValue(map, "ShowCancel")));
    closeButton()->setVisible(!isFalse(mapValue(map, "ShowClose")));

    const QString title = mapValue(map, "Title");
    if (!title.isEmpty())
        setTitleText(title);

    const QString style = mapValue(map, "Style");
    if (!style.isEmpty()) {
        // Any non-empty style shows the icon label, but a pixmap is loaded just for the two names
        // below.
        iconLabel()->setVisible(true);
        if (style == QLatin1String("Warning"))
            iconLabel()->setPixmap(
                QIcon(QStringLiteral(":/icons_svg/32x32/Pdf_Link_NewWarning.svg"))
                    .pixmap(iconLabel()->size()));
        else if (style == QLatin1String("Error"))
            iconLabel()->setPixmap(
                QIcon(QStringLiteral(":/icons_svg/32x32/Pdf_ExportFile_Fail.svg"))
                    .pixmap(iconLabel()->size()));
        for (QWidget* w : {static_cast<QWidget*>(iconLabel()), static_cast<QWidget*>(titleLabel()),
                           static_cast<QWidget*>(m_yes), static_cast<QWidget*>(m_content)}) {
            w->setProperty("Style", style);
            // A style sheet's property selectors are evaluated when a widget is polished, so a
            // changed property takes effect only after this unpolish and polish.
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
    }

    const QString tips = mapValue(map, "Tips");
    if (!tips.isEmpty()) {
        m_content->setText(tips);
    } else {
        // "Tips" wins over the error code. Missing or non-numeric text converts to 0 and so ends
        // in the default message, while a value from 1 up is looked up as a C library error
        // number.
        const int code = mapValue(map, "ErrorCode").toInt();
        if (code >= 1)
            m_content->setText(tr("The document could not be saved. %1")
                                   .arg(QString::fromLocal8Bit(std::strerror(code))));
        else
            m_content->setText(defaultErrorText());
    }

    const QString okText = eitherValue(map, "OKTips", "YesTips");
    if (!okText.isEmpty())
        m_yes->setText(okText);
    const QString noText = mapValue(map, "NoTips");
    if (!noText.isEmpty())
        m_no->setText(noText);
    const QString cancelText = mapValue(map, "CancelTips");
    if (!cancelText.isEmpty())
        m_cancel->setText(cancelText);

    // Runs after the texts are final: setHotKey() inspects the text, and a later setText() would
    // drop the shortcut.
    setHotKey(m_yes, eitherValue(map, "OKHotKey", "YesHotKey"));
    setHotKey(m_no, mapValue(map, "NoHotKey"));
    setHotKey(m_cancel, mapValue(map, "CancelHotKey"));
    setHotKey(closeButton(), mapValue(map, "CloseHotKey"));

    m_keysEnabled = !isFalse(mapValue(map, "isKeyPressEvent"));

    bool ok = false;
    const int modality = mapValue(map, "Modality").toInt(&ok);
    // The flag tells a missing value from a real "0": "0" makes the dialog non-modal, while a
    // missing one leaves the modality alone.
    if (ok)
        setModal(modality != 0);
    if (isTrue(mapValue(map, "ReleaseOnClose")))
        setReleaseOnClose(true);
    // dialogUserdataChanged() takes the callback only when this is set, so the user data has to be
    // set after initialize(). The unique connection keeps a repeated initialize() from reporting
    // the result twice.
    m_callbackWanted = isTrue(mapValue(map, "bBtnClick"));
    if (m_callbackWanted)
        connect(this, &QDialog::finished, this, &KxHostMessageDialog::onFinished,
                Qt::UniqueConnection);
    // Comes after the title was applied, so just the label is emptied and the window title keeps
    // its text.
    if (isFalse(mapValue(map, "ShowTitle")))
        titleLabel()->clear();

    // Width and height are used as given, whereas the margins below are scaled for the screen.
    const int width = mapValue(map, "Width").toInt(&ok);
    if (ok)
        setFixedWidth(width);
    const int height = mapValue(map, "Height").toInt(&ok);
    if (ok)
        setFixedHeight(height);
    if (isTrue(mapValue(map, "ContentSelectEnable")))
        m_content->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Order is left, top, right, bottom, as in "10,20,10,20". Splitting a missing value gives one
    // empty part, so the count test also covers that case and the default margins stay.
    const QStringList margins = mapValue(map, "MainMargin").split(QLatin1Char(','));
    if (margins.size() == 4) {
        layout()->setContentsMargins(KVelkStyle::dpiScaledMargins(QMargins(
            margins[0].toInt(), margins[1].toInt(), margins[2].toInt(), margins[3].toInt())));
        bodyLayout()->setContentsMargins(0, 0, 0, 0);
    }

    adjustSize();
    return KxHostDialog::initialize();
}

QString KxHostMessageDialog::contentText() const
{
    return m_content->text();
}
QPushButton* KxHostMessageDialog::yesButton() const
{
    return m_yes;
}
QPushButton* KxHostMessageDialog::noButton() const
{
    return m_no;
}
QPushButton* KxHostMessageDialog::cancelButton() const
{
    return m_cancel;
}

// Repeating the call with the same Latin letter adds nothing: once "(Y)" is appended, the last
// three characters contain the letter Y. A text such as "OK" has letters already and stays as it
// is.
void KxHostMessageDialog::setHotKey(QPushButton* button, const QString& key)
{
    if (!button || key.isEmpty())
        return;
    const QString tail = button->text().right(3);
    const bool hasLatin = std::any_of(tail.begin(), tail.end(),
                                      [](QChar c) { return c.unicode() < 128 && c.isLetter(); });
    if (!hasLatin)
        button->setText(button->text() + QStringLiteral("(%1)").arg(key));
    // Has to follow setText(), which replaces the button's shortcut by whatever the new text
    // defines.
    button->setShortcut(QKeySequence(key));
}

int KxHostMessageDialog::dialogId()
{
    return KDlgHostMessage;
}

// Copies the function, so the caller's object need not outlive this call. The pointer is cast
// without a check and must really point to a ResultCallback. Null data leaves an earlier callback
// in place.
int KxHostMessageDialog::dialogUserdataChanged()
{
    if (m_callbackWanted && userData())
        m_callback = *static_cast<ResultCallback*>(userData());
    return 0;
}

void KxHostMessageDialog::keyPressEvent(QKeyEvent* event)
{
    if (!m_keysEnabled) {
        // Accepting the key stops it from travelling on to a parent widget. Escape and Return are
        // blocked too; the buttons still answer the mouse.
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        done(KDlgResultCancel);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return does nothing when the OK button is hidden, and it is not passed on to QDialog
        // either.
        if (!m_yes->isHidden())
            onYesClicked();
        return;
    default:
        KxHostDialog::keyPressEvent(event);
    }
}

void KxHostMessageDialog::showEvent(QShowEvent* event)
{
    KxHostDialog::showEvent(event);
    raise();
    // The body has its laid-out width by now; pinning the label to it makes the text wrap at that
    // width.
    m_content->setFixedWidth(body()->width());
}

void KxHostMessageDialog::onYesClicked()
{
    // A second choice on show turns OK into Yes.
    const bool question = !m_cancel->isHidden() || !m_no->isHidden();
    // isHidden() reports the explicit hide state of the buttons rather than whether they are on
    // screen, so the choice does not depend on the dialog being visible.
    done(question ? KDlgResultYes : KDlgResultOk);
}

// Receives the code that done() was given. A preset result is put in afterwards, so it shows up in
// ShowModal() but not here.
void KxHostMessageDialog::onFinished(int code)
{
    if (m_callback)
        m_callback(code);
}
