#include "kfoliocommands.h"

#include <QtGlobal>

namespace KFolioCommands {

const std::array<KFolioCommand, 5>& all()
{
    static const std::array<KFolioCommand, 5> table{{
        {KActionInsertPages, QT_TRANSLATE_NOOP("KFolioMainWindow", "Insert pages"), "Insert",
         QKeySequence::UnknownKey, int(Qt::CTRL | Qt::SHIFT | Qt::Key_I), KInsertFromPageToolbar,
         KInsertFromThumbnailMenu, KInsertFromThumbnailFloatTool},
        {KActionDeletePages, QT_TRANSLATE_NOOP("KFolioMainWindow", "Delete pages"), "Delete",
         QKeySequence::Delete, 0, KDeleteFromPageToolbar, KDeleteFromThumbnailMenu,
         KDeleteFromThumbnailList},
        {KActionDeleteBlankPages, QT_TRANSLATE_NOOP("KFolioMainWindow", "Delete blank pages"),
         "DeleteBlank", QKeySequence::UnknownKey, int(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
         KDeleteBlankFromPageTabMenu, KDeleteBlankFromThumbnailList, 0},
        {KActionReversePages, QT_TRANSLATE_NOOP("KFolioMainWindow", "Reverse page order"),
         "Reverse", QKeySequence::UnknownKey, int(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
         KReverseFromPageTab, KReverseFromThumbnailList, KReverseFromThumbnailList},
        {KActionMergePages, QT_TRANSLATE_NOOP("KFolioMainWindow", "Merge pages"), "Merge",
         QKeySequence::UnknownKey, int(Qt::CTRL | Qt::SHIFT | Qt::Key_M), KMergeFromPageTab,
         KMergeFromThumbnailList, KMergeFromThumbnailList},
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
