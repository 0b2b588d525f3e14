// SPDX-License-Identifier: MIT
#pragma once

// The module's message dialog (shell dialog 16392), configured entirely by its parameter map:
// see the keys below. Results: 6 OK/Yes while Cancel is visible, 1 OK/Yes otherwise, 2 Cancel,
// close or Escape.
//
// Created by the dialog manager (Set_ObjParam, then initialize()), or directly:
//     KROStringsMapImpl map; map.setValue(u"Tips", u"...");
//     KxMessageDialog dialog(parent);
//     dialog.Set_ObjParam(&map);
//     dialog.initialize();
//     const int result = dialog.exec();
// With "bBtnClick" = "true", Set_UserData takes a KxMessageDialog::ResultCallback*; the dialog
// copies the callable and calls it with the result when it finishes.
//
// Keys: ShowOK (ShowYes), ShowCancel, ShowClose, Title, ShowTitle, Style, Tips, ErrorCode,
// OKTips (YesTips), CancelTips, OKHotKey (YesHotKey), CancelHotKey, CloseHotKey,
// isKeyPressEvent, Modality, ReleaseOnClose, bBtnClick, Width, Height, ContentSelectEnable,
// MainMargin. "ShowNo", "NoTips", "NoHotKey" and the check-box keys are accepted and ignored:
// the third button is the host dialog's. GUI thread only.

#include "ui/kxmessagedialogbase.h"

#include <functional>

class QAbstractButton;
class QVBoxLayout;
class IROStringsMap;

class KxMessageDialog : public KxMessageDialogBase
{
    Q_OBJECT
public:
    using ResultCallback = std::function<void(int)>;

    explicit KxMessageDialog(QWidget* parent = nullptr);
    ~KxMessageDialog() override;

    // A creator for KxShellDialogFactory::registerDialog, for a host without its own 16392.
    // The dialog comes with one reference for the caller.
    static IShellDialogInit* createShellDialog(QWidget* parent);

    // Reads the parameter map given with Set_ObjParam (the defaults without one).
    HRESULT initialize() override;

    QLabel* contentLabel() const { return m_contentLabel; }
    QVBoxLayout* contentLayout() const { return m_contentLayout; }
    bool handlesKeys() const { return m_keyHandling; }

    void setDialogStyle(const QString& style) override;
    void updateSkin() override;

    // Appends "(key)" to the button's text unless its last three characters hold an ASCII
    // letter, then sets the key as its shortcut. Nothing for an empty key.
    static void setHotKey(QAbstractButton* button, const QString& key);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    int dialogId() override;
    int dialogUserdataChanged() override;

private slots:
    void onFinished(int result);

private:
    void applyParameters(IROStringsMap* map);
    void applyDefaults();

    QLabel* m_contentLabel = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    bool m_keyHandling = true;
    bool m_callbackWanted = false;
    ResultCallback m_callback;
};
