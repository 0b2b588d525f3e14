// SPDX-License-Identifier: MIT
#pragma once

// Answers a modal dialog that the test is about to open: once a visible top level of the given
// name (any modal widget for an empty name) appears, the action runs once with it. Create the
// helper before the call that blocks (exec, ShowModal); in its destructor it checks that the
// action ran, like Okular's CloseDialogHelper, and reports it otherwise through the failure
// reporter (the tests make that a QtTest failure; the library itself links no QtTest).
//
// The helper acts from the running event loop, so inside the dialog's own modal loop: right
// after a window is shown (an application event filter), and on a poll for what that misses.
// When the dialog does not appear within the time-out the helper closes any modal window that
// is open and records the failure, so the blocking call returns. GUI thread only.

#include "automation_global.h"

#include "kuidriver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class HOST_AUTOMATION_EXPORT KModalDialogHelper : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void(QWidget* dialog, KUiDriver& driver)>;

    KModalDialogHelper(const QString& dialogName, Action action, int timeoutMs = 5000);
    // Clicks the named button of the dialog.
    static KModalDialogHelper* clickButton(const QString& dialogName, const QString& buttonName,
                                           int timeoutMs = 5000);
    ~KModalDialogHelper() override;

    // The action ran (to its end).
    bool done() const;
    // The helper gave up (time-out) or the action's driver calls failed.
    bool failed() const;
    QString error() const;
    KUiDriver& driver();
    // Skips the destructor's check (for tests that expect the dialog not to appear).
    void setExpectAction(bool expect);

    // Where the destructor reports a dialog that was not answered, or an action that failed.
    // The default logs a warning. Set it once, before any helper exists (GUI thread).
    using FailureReporter = void (*)(const QString& message);
    static void setFailureReporter(FailureReporter reporter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();

    QString m_name;
    Action m_action;
    KUiDriver m_driver;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_timeout;
    bool m_running = false;
    bool m_done = false;
    bool m_failed = false;
    bool m_expect = true;
    QString m_error;
};
