// SPDX-License-Identifier: MIT
#pragma once

// The frame of the module's message dialog: icon, title and close button on top, a content
// widget for subclasses, and OK/Yes and Cancel buttons below. OK/Yes closes with 6 while
// Cancel is visible and with 1 otherwise; Cancel and close close with 2.
// qtspyNames: "lbIcon", "lbTitle", "btnYesOK", "btnCancel", "btnClose". GUI thread only.

#include "ui/kxpdfmetrostyledialog.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

class KxMessageDialogBase : public KxPdfMetroStyleDialog
{
    Q_OBJECT
public:
    ~KxMessageDialogBase() override;

    QLabel* iconLabel() const { return m_iconLabel; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QWidget* contentWidget() const { return m_contentWidget; }
    QPushButton* yesOkButton() const { return m_yesOkButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* closeButton() const { return m_closeButton; }

    // Shows the icon for a non-empty style and sets the dynamic property "Style" on the icon,
    // the title and the OK/Yes button, re-polishing each.
    virtual void setDialogStyle(const QString& style);
    // Re-reads the theme colours into the style sheets.
    virtual void updateSkin();
    virtual void doYesOK();
    virtual void doCancel();
    virtual void doClose();

protected:
    explicit KxMessageDialogBase(QWidget* parent);

    QVBoxLayout* mainLayout() const { return m_mainLayout; }
    // Sets `style` as the property "Style" of `widget` and re-polishes it.
    static void applyStyleProperty(QWidget* widget, const QString& style);

protected slots:
    void onYesOKClicked();
    void onCancelClicked();
    void onCloseClicked();

private:
    QLabel* m_iconLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QWidget* m_contentWidget = nullptr;
    QPushButton* m_yesOkButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
};
