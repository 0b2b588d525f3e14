#include "kmergepagepageshandle.h"

#include "usage/kusageevent.h"

#include "ikapplication.h"
#include "ikdocument.h"
#include "ikpdfview.h"
#include "kappcontext.h"
#include "kcomptr.h"
#include "kxapplication.h"

// Opens the host's merge-pages panel, or closes it when it is open, once the document has been
// saved. Whether the panel is open is asked anew every time.
void KMergePagePagesHandle::handle(KAppContext& context)
{
    KComPtr<IKPdfApplication> pdfApp = kQuery<IKPdfApplication>(KxApplication::coreApplication());
    if (!pdfApp)
        return;
    KComPtr<IKDocument> document;
    pdfApp->GetActiveDocument(document.put());
    KComPtr<IKPdfDocument> pdfDocument = document.query<IKPdfDocument>();
    if (!pdfDocument)
        return;

    const char16_t emptyMessage[] = u"";
    if (pdfDocument->SavePrompt(emptyMessage, 1, 1, 0, QString(), 0) == 2)
        return;

    const int index = context.value(QStringLiteral("index")).toInt();
    QString source;
    if (index == 13)
        source = QStringLiteral("page_tab");
    else if (index == 14)
        source = QStringLiteral("thumbnail_list");

    postUsageEventWithUserType(QStringLiteral("pdf_func_source"),
                               {{QStringLiteral("funcname"), QStringLiteral("mergepage")},
                                {QStringLiteral("source"), source},
                                {QStringLiteral("type"), QStringLiteral("addevalue")}});

    KComPtr<IUnknown> viewObject;
    pdfApp->GetView(viewObject.put());
    KComPtr<IKPdfView> view = viewObject.query<IKPdfView>();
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
