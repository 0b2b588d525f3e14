// SPDX-License-Identifier: MIT
#pragma once

// The host's progress dialog (shell dialog 16401) for the runs of one owner: created once, with
// the owner's cancel handler, which the dialog's cancel button calls; its texts, range and bar;
// a modal show at once or after a delay; the close; and the wait for the task's end before a
// command returns.
//
// GUI thread only. The owner calls begin() once its task is posted and end() from the slot that
// receives the task's end signal. The dialog borrows the cancel handler: the owner keeps the
// session (and so the dialog) no longer than itself. Without a dialog (the host could not make
// one) every dialog operation does nothing, and begin/end/waitForEnd still work.

#include "kcomptr.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class IKPdfCancelExec;
class IKPdfProgressHost;
class IShellDialog;
class KHostAccess;
class QEventLoop;
class QTimer;

class KProgressSession final : public QObject
{
    Q_OBJECT
public:
    // How long a run goes before its progress dialog shows, for the owners that wait.
    static constexpr int DelayedShowMs = 500;

    explicit KProgressSession(QObject* parent = nullptr);
    // Releases the dialog; ends a wait still running.
    ~KProgressSession() override;

    // Creates the dialog the first time; later calls keep it. False when there is none.
    bool create(const KHostAccess& host, IKPdfCancelExec* cancelHandler);
    bool hasDialog() const { return bool(m_dialog); }
    IShellDialog* dialog() const { return m_dialog.get(); }

    // Title first, then the message.
    void setTexts(const QString& title, const QString& message);
    void setMessage(const QString& message);
    void setRange(std::int32_t minimum, std::int32_t maximum);
    // 1: ready for a run (bar at its minimum, cancel enabled).
    void setPrepareFlag(std::int32_t flag);
    void setValue(std::int32_t value);
    // The bar at current / total * 100, in single precision and truncated; a total of 0 changes
    // nothing.
    void setProgress(int current, int total);
    bool isVisible() const;
    void close();

    // The owner's task has been posted / has signalled its end. end() also stops a delayed show
    // and ends waitForEnd(); the dialog itself stays as it is.
    void begin();
    void end();
    bool isRunning() const { return m_running; }

    // Shows the dialog modally now; returns when it closes.
    void showModal();
    // After `delayMs`, unless end() came first or stopDelayedShow() was called: `beforeShow`
    // (may be empty), the modal show, and a Close once it returns.
    void showAfter(int delayMs, std::function<void()> beforeShow = {});
    void stopDelayedShow();
    // Returns once end() has been called, at once when the run is not running. Events keep
    // coming meanwhile (the task's signals among them), user input does not.
    void waitForEnd();

private:
    KComPtr<IKPdfProgressHost> progressHost() const;
    void showDelayed();

    KComPtr<IShellDialog> m_dialog;
    QTimer* m_delayTimer; // child
    std::function<void()> m_beforeShow;
    bool m_running = false;
    QEventLoop* m_waitLoop = nullptr; // while waitForEnd runs
};
