// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliocommands.h"

#include <QtGlobal>

namespace KFolioCommands {

// Keeps two fixed tables, the module's page commands and the window's own arranging commands, and
// finds a row of the first by its command number. Each table is a local static built on first use
// and handed out by const reference, so a row pointer from find() stays good while the program
// runs.
const std::array<KFolioCommand, 5>& all()
{
    // Rows are positional and must follow the member order of KFolioCommand. The count of 5 is
    // repeated in the header: raised without a new row, it would leave a zeroed row with null
    // text. Delete pages alone has a standard key, so shortcut() ignores its key of 0, and it
    // alone names a shortcut entrance. QT_TRANSLATE_NOOP only marks the text, so whoever shows it
    // has to translate it.
    static const std::array<KFolioCommand, 5> table{{
        {KActionInsertPages, QT_TRANSLATE_NOOP("KFolioMainWindow", "Insert pages"), "Insert",
         QKeySequence::UnknownKey, int(Qt::CTRL | Qt::SHIFT | Qt::Key_I), 0, KInsertFromPageToolbar,
         KInsertFromThumbnailMenu, KInsertFromThumbnailFloatTool, true},
        {KActionDeletePages, QT_TRANSLATE_NOOP("KFolioMainWindow", "Delete pages"), "Delete",
         QKeySequence::Delete, 0, KDeleteFromShortcut, KDeleteFromPageToolbar,
         KDeleteFromThumbnailMenu, KDeleteFromThumbnailList, true},
        {KActionDeleteBlankPages, QT_TRANSLATE_NOOP("KFolioMainWindow", "Delete blank pages"),
         "DeleteBlank", QKeySequence::UnknownKey, int(Qt::CTRL | Qt::SHIFT | Qt::Key_B), 0,
         KDeleteBlankFromPageTabMenu, KDeleteBlankFromThumbnailList, KDeleteBlankFromThumbnailList,
         false},
        {KActionReversePages, QT_TRANSLATE_NOOP("KFolioMainWindow", "Reverse page order"),
         "Reverse", QKeySequence::UnknownKey, int(Qt::CTRL | Qt::SHIFT | Qt::Key_R), 0,
         KReverseFromPageTab, KReverseFromThumbnailList, KReverseFromThumbnailList, true},
        {KActionMergePages, QT_TRANSLATE_NOOP("KFolioMainWindow", "Merge pages"), "Merge",
         QKeySequence::UnknownKey, int(Qt::CTRL | Qt::SHIFT | Qt::Key_M), 0, KMergeFromPageTab,
         KMergeFromThumbnailList, KMergeFromThumbnailList, true},
    }};
    return table;
}

const KFolioCommand* find(int command)
{
    for (const KFolioCommand& c : all())
        if (c.command == command)
            return &c;
    // A number outside the table is an ordinary result, so callers have to test for null.
    return nullptr;
}

const std::array<KFolioArrangeCommand, 8>& arrange()
{
    // The two flags are keyOnPages, then inThumbnailMenu: Cut sets both, while the moves stay out
    // of the thumbnail menu. Keys must differ across both tables: Ctrl+R rotates here, and
    // Ctrl+Shift+R reverses in all().
    static const std::array<KFolioArrangeCommand, 8> table{{
        {KArrangeCommand::MoveUp, QT_TRANSLATE_NOOP("KFolioMainWindow", "Move pages up"), "MoveUp",
         int(Qt::CTRL | Qt::Key_Up), true, false},
        {KArrangeCommand::MoveDown, QT_TRANSLATE_NOOP("KFolioMainWindow", "Move pages down"),
         "MoveDown", int(Qt::CTRL | Qt::Key_Down), true, false},
        {KArrangeCommand::Cut, QT_TRANSLATE_NOOP("KFolioMainWindow", "Cut pages"), "CutPages",
         int(Qt::CTRL | Qt::Key_X), true, true},
        {KArrangeCommand::Paste,
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Paste pages before the current page"), "PastePages",
         int(Qt::CTRL | Qt::Key_V), true, true},
        {KArrangeCommand::RotateClockwise,
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Rotate pages clockwise"), "RotateClockwise",
         int(Qt::CTRL | Qt::Key_R), false, true},
        {KArrangeCommand::RotateCounterClockwise,
         QT_TRANSLATE_NOOP("KFolioMainWindow", "Rotate pages counter-clockwise"),
         "RotateCounterClockwise", int(Qt::CTRL | Qt::Key_L), false, true},
        {KArrangeCommand::Duplicate, QT_TRANSLATE_NOOP("KFolioMainWindow", "Duplicate pages"),
         "Duplicate", int(Qt::CTRL | Qt::Key_D), false, true},
        {KArrangeCommand::Extract, QT_TRANSLATE_NOOP("KFolioMainWindow", "Extract pages..."),
         "Extract", int(Qt::CTRL | Qt::Key_E), false, true},
    }};
    return table;
}

} // namespace KFolioCommands
