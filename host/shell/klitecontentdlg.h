// SPDX-License-Identifier: MIT
#pragma once

// The host's small content dialog: a frameless window with a title row (icon, title, close
// button), a content text and up to three buttons, numbered 0 (action), 1 (alternative) and
// 2 (cancel). exec() returns the result of the button that closed it. Defaults: button 0 "OK"
// result 1 (QDialog::Accepted, so accepted() fires), button 1 "No" result 7, hidden, button 2
// "Cancel" result 0, the title close button, Escape and closing the window result 2.
// qtspyNames: "KLiteContentDlg", "liteTitleIcon", "liteTitle", "liteClose", "liteContent",
// "liteButton0", "liteButton1", "liteButton2". GUI thread only.

#include "kxstyledialog.h"

#include <QIcon>
#include <array>

class QLabel;
class QPushButton;

class HOST_SHELL_EXPORT KLiteContentDlg : public KxStyleDialog
{
    Q_OBJECT
public:
    enum IconType {
        NoIcon = 0,
        InformationIcon = 1,
        WarningIcon = 2,
        ErrorIcon = 3,
        QuestionIcon = 4
    };
    enum Button { ActionButton = 0, AlternativeButton = 1, CancelButton = 2 };

    explicit KLiteContentDlg(QWidget* parent = nullptr, int iconType = NoIcon);
    ~KLiteContentDlg() override;

    void setTitle(const QString& title);
    QString title() const;
    void setTitleIcon(const QIcon& icon);
    void setContent(const QString& content);
    QString content() const;

    // Buttons outside 0..2 are ignored (getButton answers null).
    void setButtonText(int button, const QString& text);
    void setButtonVisible(int button, bool visible);
    void setButtonResult(int button, int result);
    int buttonResult(int button) const;
    void setCloseButtonResult(int result);
    int closeButtonResult() const;
    QPushButton* getButton(int button) const;
    QPushButton* closeButton() const;

    // true: a left drag on the title row moves the dialog.
    void setTitleHitTest(bool enabled);
    bool titleHitTest() const;

    int exec() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void finishWith(int result);

    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_content = nullptr;
    QWidget* m_titleRow = nullptr;
    std::array<QPushButton*, 3> m_buttons{};
    std::array<int, 3> m_results{{1, 7, 0}};
    int m_closeResult = 2;
    bool m_titleHitTest = false;
    bool m_finishing = false;
    QPoint m_dragOffset;
};
