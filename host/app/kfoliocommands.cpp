// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliocommands.h"

#include <QtGlobal>

namespace KFolioCommands {

const std::array<KFolioCommand, 5>& all()
{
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
    return nullptr;
}

} // namespace KFolioCommands
