// SPDX-License-Identifier: MIT
#pragma once

// The frame of the host's own shell dialogs (tips, message, progress): frameless, a title row
// with icon ("lbIcon", hidden until set), title ("lbTitle") and close button ("btnClose"), a
// body ("dlgBody") and a button row, draggable by the title row. The close button and Escape
// call onCloseRequested(), which closes with closeResult() (2). GUI thread only.

#include "kxshelldialog.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class HOST_SHELL_EXPORT KxHostDialog : public KxShellDialog
{
    Q_OBJECT
public:
    explicit KxHostDialog(QWidget* parent, const QString& spyName);
    ~KxHostDialog() override;

    QLabel* titleLabel() const;
    QLabel* iconLabel() const;
    QPushButton* closeButton() const;
    QWidget* body() const;
    QVBoxLayout* bodyLayout() const;
    QHBoxLayout* buttonLayout() const;

    void setTitleText(const QString& title);
    // A push button for the button row, styled and named.
    QPushButton* addRowButton(const QString& text, const QString& spyName, bool primary);

    void setCloseResult(int code);
    int closeResult() const;

protected:
    virtual void onCloseRequested();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // Sets qtspyName on the widget (and its objectName when it has none).
    static void setSpyName(QObject* object, const QString& name);

private:
    QWidget* m_titleRow = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QPoint m_dragOffset;
    int m_closeResult = 2;
    bool m_closing = false;
};
