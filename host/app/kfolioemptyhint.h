// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// What the page area says while no document is open: how to start, with an Open button. It
// lies over the widget it covers (a sibling, kept on its geometry), so the covered widget needs
// to know nothing of it. GUI thread only.

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QPushButton;

class KFolioEmptyHint final : public QWidget
{
    Q_OBJECT
public:
    // Covers `covered` (which must have a parent); the button triggers `open`.
    KFolioEmptyHint(QWidget* covered, QAction* open);

    QString text() const;
    QPushButton* openButton() const { return m_open; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();
    void follow();

    QPointer<QWidget> m_covered;
    QAction* m_action = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_open = nullptr;
};
