// SPDX-License-Identifier: MIT
#pragma once

// The host's progress dialog, shell dialog 16401, and its IKPdfProgressHost. Its Cancel button
// (also the close button and Escape) asks the cancel handler: IKPdfCancelExec::cancel()
// answering 0 closes the dialog with 2; any other answer keeps it open. Without a handler the
// button closes at once. The handler is borrowed (no reference is taken; the owner that passes
// it keeps it alive while the dialog lives). A second press while the handler is still deciding is
// ignored. qtspyNames: "KxHostProgressDialog", "lbTitle", "progressText", "progressBar",
// "btnCancel", "btnClose". GUI thread only.

#include "kxhostdialog.h"

#include "ikpagesoperacallback.h"
#include "ikpdfprogresshost.h"

class QProgressBar;

class HOST_SHELL_EXPORT KxHostProgressDialog : public KxHostDialog, public IKPdfProgressHost
{
    Q_OBJECT
public:
    explicit KxHostProgressDialog(QWidget* parent = nullptr, IKPdfCancelExec* cancel = nullptr);
    ~KxHostProgressDialog() override;

    // Adds IKPdfProgressHost.
    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT SetTitle(const QString& title) override;
    HRESULT SetMessage(const QString& text) override;
    HRESULT SetRange(std::int32_t minimum, std::int32_t maximum) override;
    HRESULT SetValue(std::int32_t value, std::int32_t reserved) override;
    // 1: prepared for a run (bar at its minimum, Cancel enabled); 0: settled (Cancel disabled).
    HRESULT SetPrepareFlag(std::int32_t flag) override;

    QString message() const;
    int value() const;
    int minimum() const;
    int maximum() const;
    bool isPrepared() const;
    QPushButton* cancelButton() const;

    // What the cancel button does; returns true when the dialog closed.
    bool requestCancel();

protected:
    int dialogId() override;
    void onCloseRequested() override;

private:
    IKPdfCancelExec* m_cancelHandler = nullptr; // borrowed: the owner outlives its progress dialog
    void updateMessage();

    QLabel* m_message = nullptr;
    QString m_titleText;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_prepared = false;
    bool m_asking = false;
};
