// SPDX-License-Identifier: MIT
#include "kpageselection.h"

#include "khostaccess.h"

#include "ikapplication.h"
#include "ikdocument.h"
#include "ikpdfview.h"
#include "kcomptr.h"

#include <algorithm>

// Works out which pages a command applies to and turns them into a count or into text. A selection
// passes through up to three sources, each able to replace the one before: the document's own
// selection, the current page if that is empty, and the thumbnail pane if it has focus. Page
// numbers are zero-based throughout and become one-based only in the text.
void readPageSelection(KPdfPageSelection& selection, IKApplication* app, bool paneFlag)
{
    readPageSelection(selection, KHostAccess::of(app), paneFlag);
}

void readPageSelection(KPdfPageSelection& selection, const KHostAccess& host, bool paneFlag)
{
    if (!host.application() || !host.activeFrame())
        return;

    if (KComPtr<IKPdfDocument> pdf = host.pdfDocument()) {
        KComPtr<IKPageSelectionProvider> provider;
        if (kSucceeded(pdf->GetPageSelectionProvider(provider.put())) && provider) {
            // Read into a fresh object, so nothing the caller passed in mixes with the provider's
            // answer.
            KPdfPageSelection fromDocument;
            provider->GetSelection(&fromDocument);
            selection = std::move(fromDocument);
        }
    }

    const KComPtr<IUnknown> viewObject = host.view();
    KComPtr<IKPdfView> view = viewObject.query<IKPdfView>();

    if (selection.isEmpty() && view) {
        selection.isList = true;
        selection.pages.assign(1, view->GetCurrentPage());
    }

    KComPtr<IKView> viewState = viewObject.query<IKView>();
    if (viewState && view && viewState->GetState() == KViewStateThumbnailFocus &&
        view->IsSidePaneShown(KThumbnailPaneId)) {
        // The thumbnail pane has the last word, even when nothing is selected in it.
        selection.clear();
        KComPtr<IKSidePaneContainer> container;
        if (kSucceeded(view->GetSidePaneContainer(container.put())) && container) {
            KComPtr<IKSidePane> pane;
            if (kSucceeded(container->GetPane(KThumbnailPaneId, pane.put())) && pane) {
                KPdfPageSelection fromPane;
                pane->GetSelection(&fromPane, paneFlag);
                selection = std::move(fromPane);
            }
        }
    }
}

int pageSelectionCount(const KPdfPageSelection& selection)
{
    // Both ends of a range are included: first 2 and last 4 make 3 pages.
    return selection.isList ? int(selection.pages.size()) : selection.last - selection.first + 1;
}

QString formatPageSelection(const KPdfPageSelection& selection)
{
    QString text;
    if (!selection.isList) {
        // An end of -1 means the range is not set, which gives empty text.
        if (selection.first == -1 || selection.last == -1)
            return text;
        return QString::number(selection.first + 1) + QLatin1Char('-') +
               QString::number(selection.last + 1);
    }
    if (selection.pages.empty())
        return text;

    // Sorting works on a copy, so the caller's order and duplicates survive.
    std::vector<std::int32_t> pages = selection.pages;
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());

    const QChar dash = QLatin1Char('-');
    bool havePrevious = false;
    std::int32_t previous = 0;
    // A trailing dash marks an open run. For pages 0, 1, 2, 4 the text grows as "1", "1-", "1-",
    // and page 4 closes the run and starts anew: "1-3,5".
    for (std::int32_t page : pages) {
        if (!havePrevious) {
            text += QString::number(page + 1);
        } else if (page == previous + 1) {
            if (!text.endsWith(dash))
                text += dash;
        } else {
            if (text.endsWith(dash))
                text += QString::number(previous + 1);
            text += QLatin1Char(',') + QString::number(page + 1);
        }
        previous = page;
        havePrevious = true;
    }
    // A run that reaches the last page has no later gap to close it, so its end is written here.
    if (text.endsWith(dash))
        text += QString::number(previous + 1);
    return text;
}
