// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The page commands as the window offers them: one row per command with its text, its names
// for automation, its shortcut and the entrance the module is told for each place it starts
// from (the Page toolbar and menu, the thumbnails' context menu, the tool row under them).
// `folio run` starts a command as from the toolbar. Adding a command is adding a row.

#include "kpageactions.h"

#include <QKeySequence>

#include <array>

struct KFolioCommand
{
    KPageAction command;
    const char* text;    // translated in the window's context
    const char* spyName; // FolioAction<name>, FolioButton<name>, FolioThumbAction<name>, ...
    QKeySequence::StandardKey standardKey; // UnknownKey: `key` instead
    int key;
    // Non-zero: the key acts through an action of its own wherever the pages have the focus,
    // started from this entrance, and the menu entry only shows it. Zero: the menu entry's key
    // acts anywhere in the window.
    std::int32_t shortcutEntrance;
    std::int32_t toolbarEntrance;   // the Page toolbar and the Page menu
    std::int32_t thumbnailEntrance; // the thumbnail pane's context menu
    std::int32_t floatToolEntrance; // the tool row under the thumbnails
    bool inFloatTool;               // offered in that row (it works on the selection)

    QKeySequence shortcut() const
    {
        return standardKey != QKeySequence::UnknownKey ? QKeySequence(standardKey)
                                                       : QKeySequence(key);
    }
};

namespace KFolioCommands {

// In menu order.
const std::array<KFolioCommand, 5>& all();
// The row of a KPageAction, or null.
const KFolioCommand* find(int command);

} // namespace KFolioCommands
