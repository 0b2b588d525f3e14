#include "kinsertblankpageshandle.h"

#include "core/khostaccess.h"

#include "kappcontext.h"
#include "kpageactions.h"

QString KInsertBlankPagesHandle::entranceName(const KAppContext& context)
{
    return KHostAccess::entranceName(
        context,
        {{KInsertFromThumbnailMenu, "thumbnail_rightmenu"},
         {KInsertFromThumbnailFloatTool, "tab_page_Thumbnail_floattool"},
         {KInsertFromPageTabThumbnailMenu, "tab_page_Thumbnail_rightmenu"},
         {KInsertFromInsertTab, "tab_insert"},
         {KInsertFromDroppedFile, "draginsertfile"},
         {KInsertFromContextMenu, "rightmenu"},
         {KInsertFromPageToolbar, "toolbar_page"},
         {KInsertFromThumbnailList, "thumbnail_list"}},
        "tab_page");
}

void KInsertBlankPagesHandle::handle(KAppContext& /*context*/)
{
    // The command's flow is built on the task engine and the dialogs; until then it does
    // nothing, like an unknown action.
}
