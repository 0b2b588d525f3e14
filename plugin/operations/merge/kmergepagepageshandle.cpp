// SPDX-License-Identifier: MIT
#include "kmergepagepageshandle.h"

#include "core/khostaccess.h"
#include "usage/kusageevent.h"

#include "ikapplication.h"
#include "ikdocument.h"
#include "ikpdfview.h"
#include "kappcontext.h"
#include "kcomptr.h"
#include "kpageactions.h"

// Turns a merge-pages command into a save prompt, a usage event and a toggle of the panel that the
// current PDF view supplies. The entrance text worked out from the command's context goes into the
// event and, when the panel is shown, to the panel as well. A missing application, document, view
// or panel ends the command without a message.
QString KMergePagePagesHandle::entranceName(const KAppContext& context)
{
    return KHostAccess::entranceName(
        context, {{KMergeFromPageTab, "page_tab"}, {KMergeFromThumbnailList, "thumbnail_list"}});
}

// Opens the host's merge-pages panel, or closes it when it is open, once the document has been
// saved. Whether the panel is open is asked anew every time.
void KMergePagePagesHandle::handle(KAppContext& context)
{
    const KHostAccess host = KHostAccess::current();
    if (!host.pdfApplication())
        return;
    KComPtr<IKPdfDocument> pdfDocument = host.pdfDocument();
    if (!pdfDocument)
        return;

    const char16_t emptyMessage[] = u"";
    // A prompt result of 2 ends the command here, before the usage event, so such a command is not
    // counted.
    if (pdfDocument->SavePrompt(emptyMessage, 1, 1, 0, QString(), 0) == 2)
        return;

    const QString source = entranceName(context);

    postUsageEventWithUserType(QStringLiteral("pdf_func_source"),
                               {{QStringLiteral("funcname"), QStringLiteral("mergepage")},
                                {QStringLiteral("source"), source},
                                {QStringLiteral("type"), QStringLiteral("addevalue")}});

    // The event has already gone out, so a command that finds no view or panel still counts as
    // used.
    KComPtr<IKPdfView> view = host.view().query<IKPdfView>();
    if (!view)
        return;
    KComPtr<IKMergePagesPanel> panel;
    if (kFailed(view->GetMergePagesPanel(panel.put())) || !panel)
        return;
    if (panel->IsShown()) {
        panel->Hide();
    } else {
        panel->Show();
        panel->SetSource(source);
    }
}
