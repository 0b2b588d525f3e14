// SPDX-License-Identifier: MIT
#include "kinsertblankpageshandle.h"

#include "kinsertpagesrules.h"

#include "core/khostaccess.h"
#include "core/kpageoperationcheck.h"
#include "core/kpageselection.h"
#include "ui/krostringsmapimpl.h"
#include "usage/kusageevent.h"

#include "ikapplication.h"
#include "ikdocument.h"
#include "ikpdfview.h"
#include "ishelldialog.h"
#include "kappcontext.h"
#include "kcachedtr.h"
#include "kpageactions.h"
#include "kpdfpagesoperaparam.h"

// The pairs map each entrance index to the name reported in usage events; "tab_page" is passed
// separately from the table. A new entrance constant needs its own pair here to be reported under
// its own name.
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

// The checks run from cheap to costly and each one ends the command: document, exclusive view,
// permission, dialog manager, number of insertion points. Only then is the dialog created.
void KInsertBlankPagesHandle::handle(KAppContext& context)
{
    const KHostAccess host = KHostAccess::current();
    IKDocument* document = host.document();
    if (!document)
        return;

    // A view in exclusive mode is only notified. This comes before the permission check, so that
    // check does not run for a command that cannot go on.
    KComPtr<IUnknown> viewObject;
    if (kSucceeded(document->GetView(viewObject.put())) && viewObject) {
        KComPtr<IKPdfView> view = viewObject.query<IKPdfView>();
        if (view && view->IsInExclusiveMode()) {
            tqoPdfViewNotify notify;
            notify.code = 795;
            notify.source = view.get();
            view->PostNotify(notify);
            return;
        }
    }
    if (!checkPageOperationAllowed(host, KPageOperationInsert))
        return;

    const std::int32_t index = context.value(QStringLiteral("index")).toInt();
    KPdfPageSelection selection;
    readPageSelection(selection, host, index == KInsertFromThumbnailFloatTool);
    if (!host.hasDialogManager())
        return;

    // Counted only for a non-empty selection. Exactly 50 points pass; 51 show the tip and end the
    // command, so the dialog never opens with a selection over the limit.
    const int points = selection.isEmpty() ? 0 : pageSelectionCount(selection);
    if (points > kMaxInsertionPoints) {
        KROStringsMapImpl tips;
        tips.setValue(QStringLiteral("Tips"),
                      kCachedTr("pdf_pdfcore",
                                "You have selected too many insertion points(>50). Please batches "
                                "operations",
                                "_Pdf_Waring_Too_Many_Insert_Nodes"));
        // Stays 0 unless the tip dialog fills it. The click is recorded only when the tip was
        // really shown.
        std::int32_t result = 0;
        if (host.showShellDialog(KDlgHostTips, &tips, &result))
            postUsageEventWithUserType(
                QStringLiteral("pdf_addevalue_insertpage_fromfile_limittips"),
                {{QStringLiteral("click"),
                  result == KDlgResultOk ? QStringLiteral("1") : QStringLiteral("0")}});
        return;
    }
    if (index == KInsertFromThumbnailMenu)
        postUsageEventWithUserType(QStringLiteral("pdf_basicfunc_thumbnail"),
                                   {{QStringLiteral("source"), QStringLiteral("1")},
                                    {QStringLiteral("action"), QStringLiteral("3")}});

    KROStringsMapImpl params;
    params.setValue(QStringLiteral("Position"), QString::number(index));
    // Both the parameters and the request live on this stack and the dialog gets their addresses.
    // The dialog also writes the confirmed destination back into request.range, so neither may go
    // out of scope before ShowModal returns.
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaBlankPages;
    request.range = selection;

    KComPtr<IShellDialog> dialog = host.createShellDialog(KDlgInsertPages, nullptr);
    if (!dialog)
        return;
    // The parameters first: the dialog reads "Position" while it prepares itself.
    dialog->Set_ObjParam(&params);
    // A non-zero status means the dialog did not take the request. It is then dropped without
    // being shown, and no enter event is posted.
    if (dialog->Set_UserData(&request) != 0)
        return;
    postUsageEventWithUserType(QStringLiteral("pdf_addevalue_insertpage_blankpage_enter"),
                               {{QStringLiteral("source"), entranceName(context)}});
    // Returns once the dialog has closed and its insertion, if any, has ended.
    std::int32_t result = 0;
    dialog->ShowModal(&result);
}
