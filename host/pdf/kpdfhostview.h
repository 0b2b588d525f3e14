// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The view of an open KPdfHostDocument: current page, side panes (pane 7 is the thumbnail pane),
// the interaction objects a page operation ends, notifications and the merge-pages panel.
//
// Ownership: the document creates its one view and holds a reference to it for its whole life
// (KPdfHostDocument::view() lends it). The view points back at the document without a
// reference; once the document is gone, document() is null and the page count is 0.
// One COM object with a real reference count, answering IKPdfView and IKView; its models and
// notifier are QObjects living on the thread that opened the document (the GUI thread), which is
// also where the view is used.

#include "pdf_global.h"

#include "ikpdfview.h"
#include "kcomptr.h"

#include <QAtomicInt>
#include <QVector>

#include <atomic>
#include <memory>

class KPdfHostDocument;
class KThumbnailPaneModel;
class KMergePanelModel;
class KPdfViewNotifier;
class KPdfHostViewPrivate;

class HOST_PDF_EXPORT KPdfHostView final : public IKPdfView, public IKView
{
public:
    // IUnknown
    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IKPdfView
    std::int32_t GetCurrentPage() override;
    std::int32_t GetPageCount() override;
    HRESULT GetViewTool(IKViewTool** tool) override;
    HRESULT GetViewOverlay(IKViewOverlay** overlay) override;
    HRESULT GetSidePaneContainer(IKSidePaneContainer** container) override;
    bool IsSidePaneShown(std::int32_t id) override;
    bool IsInExclusiveMode() override;
    HRESULT PostNotify(const tqoPdfViewNotify& notify) override;
    HRESULT Refresh(std::int32_t how) override;
    HRESULT GetMergePagesPanel(IKMergePagesPanel** panel) override;

    // IKView: 4 while the thumbnail pane has the focus, else 0.
    std::int32_t GetState() override;
    HRESULT GetToolController(IKToolController** controller) override;

    // The host side.
    KPdfHostDocument* document() const { return m_document.load(); }
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);
    KThumbnailPaneModel* thumbnailPane() const;
    KMergePanelModel* mergePanel() const;
    KPdfViewNotifier* notifier() const;

    void setExclusiveMode(bool exclusive) { m_exclusive = exclusive; }
    // The codes of the notifications posted so far, oldest first.
    QVector<int> postedNotifications() const { return m_notifications; }
    void clearPostedNotifications() { m_notifications.clear(); }

    // The two interaction objects: inactive unless set; their reset/close makes them inactive.
    bool isViewToolActive() const { return m_viewToolActive; }
    void setViewToolActive(bool active) { m_viewToolActive = active; }
    bool isViewOverlayActive() const { return m_viewOverlayActive; }
    void setViewOverlayActive(bool active) { m_viewOverlayActive = active; }

private:
    friend class KPdfHostDocument;
    friend class KPdfHostViewPrivate;

    static KComPtr<KPdfHostView> create(KPdfHostDocument* document);
    explicit KPdfHostView(KPdfHostDocument* document);
    ~KPdfHostView();
    KPdfHostView(const KPdfHostView&) = delete;
    KPdfHostView& operator=(const KPdfHostView&) = delete;
    // Called by the document as it goes away.
    void detachDocument() { m_document.store(nullptr); }

    QAtomicInt m_refs{1};
    std::atomic<KPdfHostDocument*> m_document;
    int m_currentPage = 0;
    bool m_exclusive = false;
    bool m_viewToolActive = false;
    bool m_viewOverlayActive = false;
    QVector<int> m_notifications;
    std::unique_ptr<KPdfHostViewPrivate> const d;
};
