// SPDX-License-Identifier: MIT
#include "kmodaldialoghelper.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QtDebug>

namespace {
// Watches for a dialog by two routes, a 10 ms timer and an application-wide event filter, which
// both lead to poll(). Once the window is found, poll() stops the timer, runs the action and
// records the outcome in the state flags and m_error; those flags keep either route from running
// it twice. The destructor turns that state into a report through failureReporter, which all
// helpers share.
void logFailure(const QString& message)
{
    qWarning("%s", qPrintable(message));
}
KModalDialogHelper::FailureReporter failureReporter = logFailure;
} // namespace

void KModalDialogHelper::setFailureReporter(FailureReporter reporter)
{
    // Null brings the logging default back, so the pointer can be called without a check.
    failureReporter = reporter ? reporter : logFailure;
}

KModalDialogHelper::KModalDialogHelper(const QString& dialogName, Action action, int timeoutMs)
    : m_name(dialogName), m_action(std::move(action)), m_driver(timeoutMs), m_timeout(timeoutMs)
{
    // The time-out counts from here, not from the call that opens the dialog.
    m_clock.start();
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &KModalDialogHelper::poll);
    m_timer.start();
    // A dialog is answered as soon as it shows, not up to a poll later (a headless run waits
    // for each of its dialogs).
    qApp->installEventFilter(this);
}

bool KModalDialogHelper::eventFilter(QObject* watched, QEvent* event)
{
    // The event arrives while show() is still at work, so the poll is queued and runs from the
    // event loop afterwards.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && !m_running && !m_done && !m_failed)
        QMetaObject::invokeMethod(this, &KModalDialogHelper::poll, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

KModalDialogHelper* KModalDialogHelper::clickButton(const QString& dialogName,
                                                    const QString& buttonName, int timeoutMs)
{
    // Created without a parent: the caller owns it, and deleting it is what performs the check.
    return new KModalDialogHelper(
        dialogName,
        [buttonName](QWidget* dialog, KUiDriver& driver) { driver.click(dialog, buttonName); },
        timeoutMs);
}

KModalDialogHelper::~KModalDialogHelper()
{
    m_timer.stop();
    if (!m_expect)
        return;
    // Not done covers both a time-out, which left its text in m_error, and a helper destroyed
    // earlier, whose error is still empty. Done and failed together mean the action ran but a
    // driver call went wrong.
    if (!m_done)
        failureReporter(
            QStringLiteral("dialog \"%1\" was not answered: %2")
                .arg(m_name, m_error.isEmpty() ? QStringLiteral("it never appeared") : m_error));
    else if (m_failed)
        failureReporter(m_error);
}

bool KModalDialogHelper::done() const
{
    return m_done;
}
bool KModalDialogHelper::failed() const
{
    return m_failed;
}
QString KModalDialogHelper::error() const
{
    return m_error;
}
KUiDriver& KModalDialogHelper::driver()
{
    return m_driver;
}
void KModalDialogHelper::setExpectAction(bool expect)
{
    m_expect = expect;
}

void KModalDialogHelper::poll()
{
    // The action may spin the event loop itself (driver waits): no second run meanwhile.
    if (m_running || m_done || m_failed)
        return;
    QWidget* dialog = nullptr;
    if (m_name.isEmpty()) {
        QWidget* modal = QApplication::activeModalWidget();
        dialog = modal && modal->isVisible() ? modal : nullptr;
    } else {
        dialog = KUiDriver::findTopLevel(m_name);
    }
    if (!dialog) {
        // Checked only while no dialog is found, so this limit does not cut short an action
        // already running.
        if (m_clock.elapsed() > m_timeout) {
            m_timer.stop();
            m_failed = true;
            m_error = QStringLiteral("dialog \"%1\" did not appear within %2 ms")
                          .arg(m_name)
                          .arg(m_timeout);
            KUiDriver::closeModals();
        }
        return;
    }
    m_timer.stop();
    // Set before the action, because a poll queued by the event filter can be delivered while the
    // action waits.
    m_running = true;
    // The action may lead to this helper being deleted; after that no member may be touched, and
    // the guard shows it.
    QPointer<KModalDialogHelper> self(this);
    m_action(dialog, m_driver);
    if (!self)
        return;
    m_running = false;
    m_done = true;
    if (!m_driver.lastError().isEmpty()) {
        m_failed = true;
        m_error = m_driver.lastError();
    }
}
