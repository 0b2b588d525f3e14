#include "kdelepageshandle.h"

#include "core/khostaccess.h"

#include "kappcontext.h"
#include "kpageactions.h"

QString KDelePagesHandle::entranceName(const KAppContext& context)
{
    return KHostAccess::entranceName(context,
                                     {{KDeleteFromPageTab, "tab_page"},
                                      {KDeleteFromPageToolbar, "toolbar_page"},
                                      {KDeleteFromShortcut, "shortcut"},
                                      {KDeleteFromThumbnailMenu, "thumbnail_menu"},
                                      {KDeleteFromThumbnailList, "thumbnail_list"},
                                      {KDeleteFromPageTabMenu, "tab_page_menu"}},
                                     "tab_page");
}

void KDelePagesHandle::handle(KAppContext& /*context*/)
{
    // The command's flow is built on the task engine and the dialogs; until then it does
    // nothing, like an unknown action.
}
