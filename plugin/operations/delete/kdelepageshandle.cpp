// SPDX-License-Identifier: MIT
#include "kdelepageshandle.h"

#include "core/khostaccess.h"
#include "core/kpageoperationcheck.h"
#include "core/kpageselection.h"
#include "ui/krostringsmapimpl.h"
#include "usage/kusageevent.h"

#include "ikdocument.h"
#include "ikpdfview.h"
#include "ishelldialog.h"
#include "kappcontext.h"
#include "kcachedtr.h"
#include "kpageactions.h"
#include "kpdfpagesoperaparam.h"

// Handles the delete-pages command for the current host. It records where the command came from,
// checks that the operation is allowed and reads the page selection. A selection that leaves at
// least one page opens the delete dialog with a request the dialog can edit, and a selection of
// the whole document gets the refusal message instead. Nothing is deleted in this code itself.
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

QString KDelePagesHandle::allPagesRefusal()
{
    return kCachedTr("pdf_pdfcore", "can not delete all pages.Must keep at least one page.",
                     "_Pdf_Waring_Delete_Page_Cannot_Del_AllPages");
}

void KDelePagesHandle::handle(KAppContext& context)
{
    const KHostAccess host = KHostAccess::current();
    IKDocument* document = host.document();
    if (!document)
        return;

    const QString entrance = entranceName(context);
    // Posted before the permission check, so refused attempts are counted as well.
    postUsageEventWithUserType(QStringLiteral("pdf_addevalue_deletepage_enter"),
                               {{QStringLiteral("source"), entrance}});
    if (!checkPageOperationAllowed(host, KPageOperationDelete))
        return;

    KPdfPageSelection selection;
    readPageSelection(selection, host, false);
    // Both outcomes below need a dialog, so without a dialog manager there is nothing to go on
    // with.
    if (selection.isEmpty() || !host.hasDialogManager())
        return;

    // Strictly less, so one page is always left: in a document of 10 pages, 9 selected pages open
    // the dialog and 10 go to the refusal.
    if (pageSelectionCount(selection) < document->GetPageCount()) {
        if (!host.view().query<IKPdfView>())
            return;
        // Lives in this frame while the dialog runs: the dialog edits its pages, and its
        // ShowModal returns only once the deletion has ended.
        KPdfPagesOperaParam request;
        request.kind = KPdfOperaDeletePages;
        request.range = selection;
        KROStringsMapImpl params;
        params.setValue(QStringLiteral("Position"), entrance);
        KComPtr<IShellDialog> dialog = host.createShellDialog(KDlgDeletePages, &params);
        if (!dialog)
            return;
        // The dialog receives a pointer to the local request, so it has to be set before ShowModal
        // starts the dialog.
        dialog->Set_UserData(&request);
        std::int32_t result = 0;
        dialog->ShowModal(&result);
        return;
    }

    KROStringsMapImpl params;
    params.setValue(QStringLiteral("Tips"), allPagesRefusal());
    host.showShellDialog(KDlgHostMessage, &params);
}
