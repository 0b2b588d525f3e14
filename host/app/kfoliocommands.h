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

// The window's own commands that arrange pages by hand (the host's, not the module's), one
// row each: they work on the thumbnails' selection and are each one undo step.
enum class KArrangeCommand {
    MoveUp,
    MoveDown,
    Cut,
    Paste,
    RotateClockwise,
    RotateCounterClockwise,
    Duplicate,
    Extract,
};

struct KFolioArrangeCommand
{
    KArrangeCommand command;
    const char* text;    // translated in the window's context
    const char* spyName; // FolioAction<name>, FolioThumbAction<name>, FolioAction<name>Shortcut
    int key;
    // The key acts through an action of its own wherever the pages have the focus (so that text
    // fields keep their own Ctrl+X and Ctrl+V); the menu entry only shows it. Otherwise the menu
    // entry's key acts anywhere in the window.
    bool keyOnPages;
    bool inThumbnailMenu;
};

namespace KFolioCommands {

// In menu order.
const std::array<KFolioCommand, 5>& all();
// The row of a KPageAction, or null.
const KFolioCommand* find(int command);

// In menu order, after the module's commands.
const std::array<KFolioArrangeCommand, 8>& arrange();

} // namespace KFolioCommands
