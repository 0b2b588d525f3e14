// SPDX-License-Identifier: MIT
#pragma once

// The view of the open document: current page, side panes (pane 7 is the thumbnail pane), the
// interactions a page operation ends first, notifications and the merge-pages panel.

#include "kcom.h"

#include <QString>

struct KPdfPageSelection;

KCOM_DECLARE_IID(IKPdfView, "{2FF02E81-3A8B-4732-9DA5-128504E59C47}");
KCOM_DECLARE_IID(IKView, "{9CADBECF-D0E1-4C9D-8EAF-B0C1D2E3F405}");
KCOM_DECLARE_IID(IKSidePaneContainer, "{ADBECFD0-E1F2-4DAE-9FB0-C1D2E3F40516}");
KCOM_DECLARE_IID(IKSidePane, "{BECFD0E1-F203-4EBF-A0C1-D2E3F4051627}");
KCOM_DECLARE_IID(IKMergePagesPanel, "{CFD0E1F2-0314-4FC0-B1D2-E3F405162738}");
KCOM_DECLARE_IID(IKViewTool, "{D0E1F203-1425-40D1-82E3-F40516273849}");
KCOM_DECLARE_IID(IKViewOverlay, "{E1F20314-2536-41E2-93F4-05162738495A}");
KCOM_DECLARE_IID(IKToolController, "{F2031425-3647-42F3-A405-162738495A6B}");
KCOM_DECLARE_IID(IKToolObject, "{03142536-4758-4304-B516-2738495A6B7C}");

constexpr std::int32_t KThumbnailPaneId = 7;
constexpr std::int32_t KViewStateThumbnailFocus = 4;

// A notification posted to the view or the main window.
struct tqoPdfViewNotify
{
    std::int32_t code = 0;
    IUnknown* source = nullptr;
};
struct tqoPdfMainWindowNotify
{
    std::int32_t code = 0;
    IUnknown* source = nullptr;
};

class IKSidePane : public IUnknown
{
public:
    // The pane's page selection; `paneFlag` is passed on from the command unchanged.
    virtual HRESULT GetSelection(KPdfPageSelection* selection, bool paneFlag) = 0;

protected:
    ~IKSidePane() = default;
};

class IKSidePaneContainer : public IUnknown
{
public:
    virtual HRESULT GetPane(std::int32_t id, IKSidePane** pane) = 0;

protected:
    ~IKSidePaneContainer() = default;
};

class IKMergePagesPanel : public IUnknown
{
public:
    virtual bool IsShown() = 0;
    virtual HRESULT Show() = 0;
    virtual HRESULT Hide() = 0;
    virtual HRESULT SetSource(const QString& source) = 0;

protected:
    ~IKMergePagesPanel() = default;
};

// The first interaction a page operation ends (a running tool).
class IKViewTool : public IUnknown
{
public:
    virtual bool IsActive() = 0;
    virtual HRESULT Reset(std::int32_t how, bool keep) = 0;

protected:
    ~IKViewTool() = default;
};

// The second (a floating editor or popup over the page).
class IKViewOverlay : public IUnknown
{
public:
    virtual bool IsActive() = 0;
    virtual HRESULT Close() = 0;

protected:
    ~IKViewOverlay() = default;
};

class IKToolObject : public IUnknown
{
public:
    virtual std::int32_t GetType() = 0;

protected:
    ~IKToolObject() = default;
};

class IKToolController : public IUnknown
{
public:
    // Switches the editing tools off.
    virtual HRESULT LeaveEditingTools(bool keepSelection) = 0;
    virtual HRESULT GetCurrentObject(IKToolObject** object) = 0;
    virtual HRESULT Reset(std::int32_t a, std::int32_t b) = 0;

protected:
    ~IKToolController() = default;
};

class IKPdfView : public IUnknown
{
public:
    virtual std::int32_t GetCurrentPage() = 0;
    virtual std::int32_t GetPageCount() = 0;
    virtual HRESULT GetViewTool(IKViewTool** tool) = 0;
    virtual HRESULT GetViewOverlay(IKViewOverlay** overlay) = 0;
    virtual HRESULT GetSidePaneContainer(IKSidePaneContainer** container) = 0;
    virtual bool IsSidePaneShown(std::int32_t id) = 0;
    // True while the view is in a mode that takes no page commands.
    virtual bool IsInExclusiveMode() = 0;
    virtual HRESULT PostNotify(const tqoPdfViewNotify& notify) = 0;
    virtual HRESULT Refresh(std::int32_t how) = 0;
    virtual HRESULT GetMergePagesPanel(IKMergePagesPanel** panel) = 0;

protected:
    ~IKPdfView() = default;
};

// The view object's general interface: its state (4 while the thumbnail pane has focus) and its
// tool controller.
class IKView : public IUnknown
{
public:
    virtual std::int32_t GetState() = 0;
    virtual HRESULT GetToolController(IKToolController** controller) = 0;

protected:
    ~IKView() = default;
};
