#pragma once

// Drives the next modal dialog: runs `action` once the dialog is up, and rejects whatever modal
// dialog is still open after `timeoutMs`, so a test can never hang in exec().
// The destructor fails the test when the action did not run.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

class KModalCloser : public QObject
{
public:
    explicit KModalCloser(std::function<void(QDialog*)> action, int timeoutMs = 5000)
        : m_action(std::move(action))
    {
        connect(&m_poll, &QTimer::timeout, this, &KModalCloser::poll);
        m_poll.start(5);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, &KModalCloser::giveUp);
        m_deadline.start(timeoutMs);
    }
    ~KModalCloser() override { QVERIFY2(m_acted, "no modal dialog appeared in time"); }

    bool acted() const { return m_acted; }

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || m_acted)
            return;
        m_acted = true;
        m_poll.stop();
        // The deadline stays armed: an action that fails to close the dialog must not hang.
        m_action(dialog);
    }
    void giveUp()
    {
        m_poll.stop();
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    }

    std::function<void(QDialog*)> m_action;
    QTimer m_poll;
    QTimer m_deadline;
    bool m_acted = false;
};
