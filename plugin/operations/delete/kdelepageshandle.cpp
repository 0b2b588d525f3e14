#include "kdelepageshandle.h"

#include "kappcontext.h"

void KDelePagesHandle::handle(KAppContext& /*context*/)
{
    // The command's flow is built on the task engine and the dialogs; until then it does
    // nothing, like an unknown action.
}
