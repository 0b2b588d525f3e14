// SPDX-License-Identifier: MIT
#include "kprogresssession.h"

#include "core/khostaccess.h"

#include "ikpdfprogresshost.h"
#include "ishelldialog.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <utility>

// Drives one modal progress dialog across the runs of its owner. begin() raises the running flag
// that showDelayed() and waitForEnd() test; end() clears it, stops the timer and quits the wait
// loop. Every text, range and value update asks the dialog for its progress interface first and
// does nothing without one. The flag has to be up before a delayed show fires or a wait starts,
// since both return at once otherwise.
KProgressSession::KProgressSession(QObject* parent)
    : QObject(parent), m_delayTimer(new QTimer(this))
{
    m_delayTimer->setSingleShot(true);
    connect(m_delayTimer, &QTimer::timeout, this, &KProgressSession::showDelayed);
}

KProgressSession::~KProgressSession()
{
    // The loop object lives in the stack frame of waitForEnd(), so it is only told to quit here;
    // that frame then finds its QPointer null.
    if (m_waitLoop)
        m_waitLoop->quit();
}

bool KProgressSession::create(const KHostAccess& host, IKPdfCancelExec* cancelHandler)
{
    if (!m_dialog)
        m_dialog = host.createShellDialog(KDlgHostProgress, nullptr, cancelHandler);
    return hasDialog();
}

KComPtr<IKPdfProgressHost> KProgressSession::progressHost() const
{
    return m_dialog.query<IKPdfProgressHost>();
}

void KProgressSession::setTexts(const QString& title, const QString& message)
{
    if (KComPtr<IKPdfProgressHost> progress = progressHost()) {
        progress->SetTitle(title);
        progress->SetMessage(message);
    }
}

void KProgressSession::setMessage(const QString& message)
{
    if (KComPtr<IKPdfProgressHost> progress = progressHost())
        progress->SetMessage(message);
}

void KProgressSession::setRange(std::int32_t minimum, std::int32_t maximum)
{
    if (KComPtr<IKPdfProgressHost> progress = progressHost())
        progress->SetRange(minimum, maximum);
}

void KProgressSession::setPrepareFlag(std::int32_t flag)
{
    if (KComPtr<IKPdfProgressHost> progress = progressHost())
        progress->SetPrepareFlag(flag);
}

void KProgressSession::setValue(std::int32_t value)
{
    if (KComPtr<IKPdfProgressHost> progress = progressHost())
        progress->SetValue(value, 0);
}

void KProgressSession::setProgress(int current, int total)
{
    // Guards the division below. With a total of 3, a current of 2 gives 66.67 and sets the bar to
    // 66.
    if (total == 0 || !m_dialog)
        return;
    setValue(std::int32_t(float(current) / float(total) * 100.0f));
}

bool KProgressSession::isVisible() const
{
    std::int32_t visible = 0;
    return m_dialog && kSucceeded(m_dialog->Get_Visible(&visible)) && visible != 0;
}

void KProgressSession::close()
{
    if (m_dialog)
        m_dialog->Close();
}

void KProgressSession::begin()
{
    m_running = true;
}

void KProgressSession::end()
{
    m_running = false;
    m_delayTimer->stop();
    if (m_waitLoop)
        m_waitLoop->quit();
}

void KProgressSession::showModal()
{
    if (!m_dialog)
        return;
    // The dialog may be released meanwhile (the owner closing down in the nested loop).
    KComPtr<IShellDialog> dialog = m_dialog;
    std::int32_t result = 0;
    dialog->ShowModal(&result);
}

void KProgressSession::showAfter(int delayMs, std::function<void()> beforeShow)
{
    // A second call replaces the callback and restarts the single timer, so one show at most is
    // pending.
    m_beforeShow = std::move(beforeShow);
    m_delayTimer->start(delayMs);
}

void KProgressSession::stopDelayedShow()
{
    m_delayTimer->stop();
}

void KProgressSession::showDelayed()
{
    if (!m_running || !m_dialog)
        return;
    if (m_beforeShow)
        m_beforeShow();
    KComPtr<IShellDialog> dialog = m_dialog;
    std::int32_t result = 0;
    dialog->ShowModal(&result);
    // Uses the local reference and no member: the session may have been destroyed while ShowModal
    // ran its nested loop.
    dialog->Close();
}

void KProgressSession::waitForEnd()
{
    // After end() nothing would be left to quit the loop, so a wait started then would hang.
    if (!m_running)
        return;
    QPointer<KProgressSession> self(this);
    QEventLoop loop;
    m_waitLoop = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (self)
        m_waitLoop = nullptr;
}
