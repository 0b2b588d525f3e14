// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// folio's icons: one set drawn for the app on a 24 px grid, compiled in (icons/*.svg), drawn
// in the palette's colours so they read on light and dark themes alike. The desktop's icon
// theme is not asked: its icons would sit beside ours for the page commands it has none for.
//
// GUI thread only (icons are painted from the application's palette).

#include <QIcon>
#include <QString>
#include <QStringList>

class QWidget;

namespace KFolioIcons {

// The icon of that name ("document-open", "pages-reverse", ...), or a null icon for a name
// the set does not have.
QIcon icon(const QString& name);
// Every name the set has.
QStringList names();

// The icon of the window's command whose automation name ("qtspyName") is `spyName`
// (FolioActionOpen, FolioThumbActionDelete, FolioFloatActionMerge, ...): the set's name for
// the command, or empty for one it has no icon for.
QString nameForAction(const QString& spyName);
// What the command does, in the window's words (translated), or empty: the tool tip, with the
// shortcut after it.
QString descriptionForAction(const QString& spyName);

// Gives every action of `window` without an icon the icon of its command, its description as
// the status tip, and "description (shortcut)" as the tool tip.
void decorateActions(QWidget* window);

} // namespace KFolioIcons
