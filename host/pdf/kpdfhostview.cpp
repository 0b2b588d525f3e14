// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdfhostview.h"

#include "kcompart_p.h"
#include "kmergepanelmodel.h"
#include "kpdfhostdocument.h"
#include "kpdfviewnotifier.h"
#include "kthumbnailpanemodel.h"

// Answers the module's COM calls on a view by passing them to plain state: flags on KPdfHostView
// and Qt models held here. The small part classes are the interfaces the module gets from the
// view's Get methods; each keeps a bare pointer to the view and works through its public host
// side, so the module and the host change the same state. What the module posts or asks to refresh
// leaves as signals of the notifier. The parts, models and notifier are members by value, so
// pointers to them end with the view.
class KPdfHostViewPrivate
{
public:
    // Runs inside KPdfHostView's constructor, before the view's `d` is set, so the parts may only
    // store the pointer here; reaching a model through it would read an unset `d`.
    explicit KPdfHostViewPrivate(KPdfHostView* view)
        : thumbnailPane(view), sidePanes(view), mergePanel(view), viewTool(view), viewOverlay(view),
          toolController(view)
    {
    }

    class ThumbnailPane final : public IKSidePane
    {
    public:
        explicit ThumbnailPane(KPdfHostView* view) : m_owner(view) {}
        KCOM_PART_IUNKNOWN(IKSidePane)
        HRESULT GetSelection(KPdfPageSelection* selection, bool) override
        {
            // The flag is ignored: the caller gets the thumbnail model's selection as it stands at
            // this call.
            if (!selection)
                return E_POINTER;
            *selection = m_owner->thumbnailPane()->pageSelection();
            return S_OK;
        }

    private:
        KPdfHostView* m_owner;
    };

    class SidePanes final : public IKSidePaneContainer
    {
    public:
        explicit SidePanes(KPdfHostView* view) : m_owner(view) {}
        KCOM_PART_IUNKNOWN(IKSidePaneContainer)
        HRESULT GetPane(std::int32_t id, IKSidePane** pane) override
        {
            if (!pane)
                return E_POINTER;
            // Only the thumbnail pane exists as an object; any other id gives a null pane and
            // E_FAIL.
            if (id != KThumbnailPaneId) {
                *pane = nullptr;
                return E_FAIL;
            }
            return kHandOutPart<IKSidePane>(&m_owner->d->thumbnailPane, pane);
        }

    private:
        KPdfHostView* m_owner;
    };

    class MergePanel final : public IKMergePagesPanel
    {
    public:
        explicit MergePanel(KPdfHostView* view) : m_owner(view) {}
        KCOM_PART_IUNKNOWN(IKMergePagesPanel)
        bool IsShown() override { return m_owner->mergePanel()->isShown(); }
        HRESULT Show() override
        {
            m_owner->mergePanel()->show();
            return S_OK;
        }
        HRESULT Hide() override
        {
            m_owner->mergePanel()->hide();
            return S_OK;
        }
        HRESULT SetSource(const QString& source) override
        {
            m_owner->mergePanel()->setSource(source);
            return S_OK;
        }

    private:
        KPdfHostView* m_owner;
    };

    class ViewTool final : public IKViewTool
    {
    public:
        explicit ViewTool(KPdfHostView* view) : m_owner(view) {}
        KCOM_PART_IUNKNOWN(IKViewTool)
        bool IsActive() override { return m_owner->isViewToolActive(); }
        HRESULT Reset(std::int32_t, bool) override
        {
            // Both arguments are ignored: a reset just clears the flag that IsActive() reads, so
            // repeating it changes nothing.
            m_owner->setViewToolActive(false);
            return S_OK;
        }

    private:
        KPdfHostView* m_owner;
    };

    class ViewOverlay final : public IKViewOverlay
    {
    public:
        explicit ViewOverlay(KPdfHostView* view) : m_owner(view) {}
        KCOM_PART_IUNKNOWN(IKViewOverlay)
        bool IsActive() override { return m_owner->isViewOverlayActive(); }
        HRESULT Close() override
        {
            m_owner->setViewOverlayActive(false);
            return S_OK;
        }

    private:
        KPdfHostView* m_owner;
    };

    // No editing tools in the reference host: leaving them is always done at once.
    class ToolController final : public IKToolController
    {
    public:
        explicit ToolController(KPdfHostView* view) : m_owner(view) {}
        KCOM_PART_IUNKNOWN(IKToolController)
        HRESULT LeaveEditingTools(bool) override { return S_OK; }
        // With no current object to give, this fails even for a null `object`, and clears the
        // pointer when there is one.
        HRESULT GetCurrentObject(IKToolObject** object) override
        {
            if (object)
                *object = nullptr;
            return E_FAIL;
        }
        HRESULT Reset(std::int32_t, std::int32_t) override { return S_OK; }

    private:
        KPdfHostView* m_owner;
    };

    // Declared before the parts that reach them through the view, so they are built first and
    // destroyed last.
    KThumbnailPaneModel thumbnailModel;
    KMergePanelModel mergeModel;
    KPdfViewNotifier notifier;
    ThumbnailPane thumbnailPane;
    SidePanes sidePanes;
    MergePanel mergePanel;
    ViewTool viewTool;
    ViewOverlay viewOverlay;
    ToolController toolController;
};

KComPtr<KPdfHostView> KPdfHostView::create(KPdfHostDocument* document)
{
    return KComPtr<KPdfHostView>::adopt(new KPdfHostView(document));
}

KPdfHostView::KPdfHostView(KPdfHostDocument* document)
    : m_document(document), d(std::make_unique<KPdfHostViewPrivate>(this))
{
}

// Defined here, where KPdfHostViewPrivate is complete; the header only declares it, and the
// unique_ptr needs the full type to delete it.
KPdfHostView::~KPdfHostView() = default;

HRESULT KPdfHostView::QueryInterface(const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The casts matter: the two bases sit at different addresses, and a void pointer keeps just
    // the one stored. IUnknown is answered through IKPdfView each time, so callers can compare
    // identities.
    if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKPdfView>())
        *object = static_cast<IKPdfView*>(this);
    else if (iid == kiidOf<IKView>())
        *object = static_cast<IKView*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Reached only when an interface was found; a failed query leaves the count as it was.
    AddRef();
    return S_OK;
}

ULONG KPdfHostView::AddRef()
{
    return ULONG(m_refs.fetchAndAddOrdered(1) + 1);
}

ULONG KPdfHostView::Release()
{
    const int left = m_refs.fetchAndSubOrdered(1) - 1;
    if (left == 0)
        delete this;
    return ULONG(left);
}

std::int32_t KPdfHostView::GetCurrentPage()
{
    return m_currentPage;
}

std::int32_t KPdfHostView::GetPageCount()
{
    // The pointer is read once, so the null check and the call use the same value even if the
    // document detaches in between.
    KPdfHostDocument* doc = document();
    return doc ? doc->pageCount() : 0;
}

HRESULT KPdfHostView::GetViewTool(IKViewTool** tool)
{
    return kHandOutPart<IKViewTool>(&d->viewTool, tool);
}

HRESULT KPdfHostView::GetViewOverlay(IKViewOverlay** overlay)
{
    return kHandOutPart<IKViewOverlay>(&d->viewOverlay, overlay);
}

HRESULT KPdfHostView::GetSidePaneContainer(IKSidePaneContainer** container)
{
    return kHandOutPart<IKSidePaneContainer>(&d->sidePanes, container);
}

bool KPdfHostView::IsSidePaneShown(std::int32_t id)
{
    // An id other than the thumbnail pane's gives false without asking the model.
    return id == KThumbnailPaneId && d->thumbnailModel.isShown();
}

bool KPdfHostView::IsInExclusiveMode()
{
    return m_exclusive;
}

HRESULT KPdfHostView::PostNotify(const tqoPdfViewNotify& notify)
{
    // Recorded before the signal, so a slot called directly already finds the code in
    // postedNotifications(). The list grows until clearPostedNotifications().
    m_notifications << notify.code;
    emit d->notifier.notificationPosted(notify.code);
    return S_OK;
}

HRESULT KPdfHostView::Refresh(std::int32_t how)
{
    emit d->notifier.refreshRequested(how);
    return S_OK;
}

HRESULT KPdfHostView::GetMergePagesPanel(IKMergePagesPanel** panel)
{
    return kHandOutPart<IKMergePagesPanel>(&d->mergePanel, panel);
}

std::int32_t KPdfHostView::GetState()
{
    return d->thumbnailModel.hasFocus() ? KViewStateThumbnailFocus : 0;
}

HRESULT KPdfHostView::GetToolController(IKToolController** controller)
{
    return kHandOutPart<IKToolController>(&d->toolController, controller);
}

void KPdfHostView::setCurrentPage(int page)
{
    // Setting the same page again emits nothing, so a listener that sets the page back does not
    // loop. The number is not checked against the page count.
    if (m_currentPage == page)
        return;
    m_currentPage = page;
    emit d->notifier.currentPageChanged(page);
}

KThumbnailPaneModel* KPdfHostView::thumbnailPane() const
{
    // Lent, not given: the model belongs to the view. It can be changed through a const view,
    // since constness stops at the `d` pointer.
    return &d->thumbnailModel;
}
KMergePanelModel* KPdfHostView::mergePanel() const
{
    return &d->mergeModel;
}
KPdfViewNotifier* KPdfHostView::notifier() const
{
    return &d->notifier;
}
