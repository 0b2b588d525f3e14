// SPDX-License-Identifier: MIT
#pragma once

// The host's message dialog, shell dialog 16392, configured by its parameter map:
// "ShowOK"/"ShowYes", "ShowNo", "ShowCancel", "ShowClose", "Title", "ShowTitle", "Style", "Tips",
// "ErrorCode", "OKTips"/"YesTips", "NoTips", "CancelTips", "OKHotKey"/"YesHotKey", "NoHotKey",
// "CancelHotKey", "CloseHotKey", "isKeyPressEvent", "Modality", "ReleaseOnClose", "bBtnClick",
// "Width", "Height", "ContentSelectEnable", "MainMargin". Results: OK/Yes 6 when Cancel or No is
// shown, else 1; No 7; Cancel, close and Escape 2. With "bBtnClick" = "true" the user data is a
// `KxHostMessageDialog::ResultCallback*` called with the result when the dialog finishes.
// qtspyNames: "KxHostMessageDialog", "lbIcon", "lbTitle", "TipContent", "btnYesOK", "btnNo",
// "btnCancel", "btnClose". GUI thread only.

#include "kxhostdialog.h"

#include <functional>

class HOST_SHELL_EXPORT KxHostMessageDialog : public KxHostDialog
{
    Q_OBJECT
public:
    using ResultCallback = std::function<void(int)>;

    explicit KxHostMessageDialog(QWidget* parent = nullptr);
    ~KxHostMessageDialog() override;

    // Reads the parameter map (objParam()); the defaults when there is none.
    HRESULT initialize() override;

    QString contentText() const;
    QPushButton* yesButton() const;
    QPushButton* noButton() const;
    QPushButton* cancelButton() const;

    // Appends "(key)" when the text's last three characters hold no ASCII letter, and sets the
    // shortcut. Nothing for an empty key.
    static void setHotKey(QPushButton* button, const QString& key);

protected:
    int dialogId() override;
    int dialogUserdataChanged() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onYesClicked();
    void onFinished(int code);

    QLabel* m_content = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_keysEnabled = true;
    bool m_callbackWanted = false;
    ResultCallback m_callback;
};
