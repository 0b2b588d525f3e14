// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The tool row under the thumbnails: every command added to it, most used first. Its buttons
// show icon and text while all of them fit, icons only when the row is too narrow for that,
// smaller icons when it is narrower still; only what does not fit even then goes behind the
// row's extension button.
//
// A command is named by its action's automation name (FolioFloatAction<Name>); its button is
// FolioFloatButton<Name> and never takes the focus from the thumbnails. Uses are counted per
// <Name> in the settings store; the order follows them when arrange() is called (the window
// does when it opens and when a document is opened), not at every click, so buttons do not
// move under the pointer. Ties keep the order the commands were added in (the menu order).
// GUI thread only.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QToolBar>

class KFolioToolRow final : public QToolBar
{
    Q_OBJECT
public:
    explicit KFolioToolRow(QWidget* parent = nullptr);

    // Counts one use of the command <Name>.
    static void noteUse(const QString& name);
    static int useCount(const QString& name);
    // <Name> of an action's automation name (FolioAction<Name>, FolioFloatAction<Name>, ...).
    static QString commandName(const QString& spyName);

    // Puts the buttons in the order of use.
    void arrange();
    // The commands' <Name>s in the row's order.
    QStringList order() const;
    // The width all buttons take with icon and text, and with icons only (of the usual size).
    int widthWithText() const;
    int widthWithIconsOnly() const;
    static constexpr int IconSide = 20;
    static constexpr int SmallIconSide = 16;

protected:
    void actionEvent(QActionEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int widthFor(Qt::ToolButtonStyle style, int iconSide) const;
    void prepareButton(QAction* action);
    void fitStyle();

    bool m_arranging = false;
    int m_added = 0;
    QHash<QAction*, int> m_addedAt; // the order the commands were added in
};
