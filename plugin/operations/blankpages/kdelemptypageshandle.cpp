#include "kdelemptypageshandle.h"

#include "core/khostaccess.h"

#include "kappcontext.h"
#include "kpageactions.h"

QString KDelemptyPagesHandle::entranceName(const KAppContext& context)
{
    return KHostAccess::entranceName(context,
                                     {{KDeleteBlankFromPageTabMenu, "tab_page_menu"},
                                      {KDeleteBlankFromThumbnailList, "thumbnail_list"},
                                      {KDeleteBlankFromPageBottom, "pagebottom"}},
                                     "tab_page_menu");
}

void KDelemptyPagesHandle::handle(KAppContext& /*context*/)
{
    // The command's flow is built on the task engine and the dialogs; until then it does
    // nothing, like an unknown action.
}
