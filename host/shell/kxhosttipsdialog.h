// SPDX-License-Identifier: MIT
#pragma once

// The host's tips dialog, shell dialog 16388: shows the map's "Tips" text (title "Title", else
// "Tips"; button text "OKTips", else "OK"). OK and Return give 1; close and Escape give 2.
// qtspyNames: "KxHostTipsDialog", "lbTitle", "TipContent", "btnOK", "btnClose".

#include "kxhostdialog.h"

class HOST_SHELL_EXPORT KxHostTipsDialog : public KxHostDialog
{
    Q_OBJECT
public:
    explicit KxHostTipsDialog(QWidget* parent = nullptr);
    ~KxHostTipsDialog() override;

    HRESULT initialize() override;
    QString contentText() const;

protected:
    int dialogId() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_content = nullptr;
    QPushButton* m_ok = nullptr;
};
