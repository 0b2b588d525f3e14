#include "kdelemptypageshandle.h"

#include "kappcontext.h"

void KDelemptyPagesHandle::handle(KAppContext& /*context*/)
{
    // The command's flow is built on the task engine and the dialogs; until then it does
    // nothing, like an unknown action.
}
