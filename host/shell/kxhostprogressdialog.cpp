// SPDX-License-Identifier: MIT
#include "kxhostprogressdialog.h"

#include "kvelkstyle.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Shows a running task's title, message and bar, and turns each attempt to close it into a
// question to the cancel handler. The task drives it through the progress interface, whose setters
// write straight into the widgets, so these hold the current range and value. The button, Escape
// and a window close all meet in requestCancel(), which closes the dialog only if the handler
// agrees or there is none. While the handler decides, a flag blocks further requests and an extra
// reference keeps the dialog alive.
KxHostProgressDialog::KxHostProgressDialog(QWidget* parent, IKPdfCancelExec* cancel)
    : KxHostDialog(parent, QStringLiteral("KxHostProgressDialog")), m_cancelHandler(cancel)
{
    m_message = new QLabel(body());
    setSpyName(m_message, QStringLiteral("progressText"));
    m_message->setWordWrap(true);
    m_bar = new QProgressBar(body());
    setSpyName(m_bar, QStringLiteral("progressBar"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(true);
    body()->setFixedWidth(KVelkStyle::dpiScaledInt(332));
    bodyLayout()->addWidget(m_message);
    bodyLayout()->addWidget(m_bar);
    m_cancel = addRowButton(tr("Cancel"), QStringLiteral("btnCancel"), false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { requestCancel(); });
    setTitleText(tr("Progress"));
    setCloseResult(KDlgResultCancel);
}

KxHostProgressDialog::~KxHostProgressDialog() = default;

// The explicit cast matters because the progress interface is a second base with its own address.
// A null object falls through to the base class, which answers E_POINTER.
HRESULT KxHostProgressDialog::QueryInterface(const KIID& iid, void** object)
{
    if (object && iid == kiidOf<IKPdfProgressHost>()) {
        *object = static_cast<IKPdfProgressHost*>(this);
        AddRef();
        return S_OK;
    }
    return KxHostDialog::QueryInterface(iid, object);
}

// Both bases declare reference counting; forwarding to the dialog's count makes references taken
// through either interface share one lifetime.
ULONG KxHostProgressDialog::AddRef()
{
    return KxHostDialog::AddRef();
}

ULONG KxHostProgressDialog::Release()
{
    return KxHostDialog::Release();
}

HRESULT KxHostProgressDialog::SetTitle(const QString& title)
{
    m_titleText = title;
    setTitleText(title);
    // The comparison involves title and message, so a change of either has to repeat it.
    updateMessage();
    return S_OK;
}

HRESULT KxHostProgressDialog::SetMessage(const QString& text)
{
    m_message->setText(text);
    updateMessage();
    return S_OK;
}

// A message that only repeats the title says nothing: the bar stands alone.
void KxHostProgressDialog::updateMessage()
{
    const QString text = m_message->text().trimmed();
    // With the title "Saving", the message " saving " is hidden. An empty message does not count
    // as a repeat, so its label is not hidden.
    m_message->setHidden(!text.isEmpty() &&
                         text.compare(m_titleText.trimmed(), Qt::CaseInsensitive) == 0);
}

HRESULT KxHostProgressDialog::SetRange(std::int32_t minimum, std::int32_t maximum)
{
    if (maximum < minimum)
        return E_INVALIDARG;
    // Equal limits are accepted; with both at 0, QProgressBar shows a busy indicator instead of a
    // percentage.
    m_bar->setRange(minimum, maximum);
    return S_OK;
}

HRESULT KxHostProgressDialog::SetValue(std::int32_t value, std::int32_t)
{
    // QProgressBar ignores values outside its range, so they are clamped first: in 0 to 100, a
    // value of 120 fills the bar rather than leaving it where it was.
    m_bar->setValue(qBound(m_bar->minimum(), int(value), m_bar->maximum()));
    return S_OK;
}

HRESULT KxHostProgressDialog::SetPrepareFlag(std::int32_t flag)
{
    m_prepared = flag != 0;
    // Only preparing rewinds the bar; settling leaves the last value on show.
    if (m_prepared)
        m_bar->setValue(m_bar->minimum());
    m_cancel->setEnabled(m_prepared);
    return S_OK;
}

QString KxHostProgressDialog::message() const
{
    return m_message->text();
}
int KxHostProgressDialog::value() const
{
    return m_bar->value();
}
int KxHostProgressDialog::minimum() const
{
    return m_bar->minimum();
}
int KxHostProgressDialog::maximum() const
{
    return m_bar->maximum();
}
bool KxHostProgressDialog::isPrepared() const
{
    return m_prepared;
}
QPushButton* KxHostProgressDialog::cancelButton() const
{
    return m_cancel;
}

bool KxHostProgressDialog::requestCancel()
{
    // The handler may ask the user in a nested modal dialog; a press meanwhile must not ask twice.
    if (m_asking)
        return false;
    if (!m_cancelHandler) {
        done(KDlgResultCancel);
        return true;
    }
    // The handler may close and release this dialog: hold it until the answer is in.
    std::int32_t answer = 1;
    {
        CallbackScope scope(this);
        m_asking = true;
        AddRef();
        answer = m_cancelHandler->cancel();
        m_asking = false;
        // If the handler has closed the dialog itself, calling done() again would emit the
        // finished signals a second time.
        const bool stillVisible = isVisible();
        if (answer == 0 && stillVisible)
            done(KDlgResultCancel);
        // May drop the last reference, so nothing after it reads a member; the answer is a local
        // for that reason.
        Release();
    }
    return answer == 0;
}

int KxHostProgressDialog::dialogId()
{
    return KDlgHostProgress;
}

// Replaces the unconditional close of the base class, so a refusal leaves the dialog visible and
// closeEvent() then ignores the window's close.
void KxHostProgressDialog::onCloseRequested()
{
    requestCancel();
}
