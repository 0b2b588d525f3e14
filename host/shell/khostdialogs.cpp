// SPDX-License-Identifier: MIT
#include "khostdialogs.h"

#include "kxhostmessagedialog.h"
#include "kxhostprogressdialog.h"
#include "kxhosttipsdialog.h"
#include "kxshelldialogfactory.h"

// Gives the factory three creators, one per dialog id. Each builds a new dialog under the parent
// passed to it and returns it as IShellDialogInit. None of them uses the strings map, and only the
// progress creator passes on its cancel handler.
void registerHostDialogs()
{
    KxShellDialogFactory::registerHostDialog(
        KDlgHostTips, [](QWidget* parent, IROStringsMap*, IKPdfCancelExec*) -> IShellDialogInit* {
            return new KxHostTipsDialog(parent);
        });
    KxShellDialogFactory::registerHostDialog(
        KDlgHostMessage,
        [](QWidget* parent, IROStringsMap*, IKPdfCancelExec*) -> IShellDialogInit* {
            return new KxHostMessageDialog(parent);
        });
    KxShellDialogFactory::registerHostDialog(
        KDlgHostProgress,
        [](QWidget* parent, IROStringsMap*, IKPdfCancelExec* cancel) -> IShellDialogInit* {
            return new KxHostProgressDialog(parent, cancel);
        });
}
