// SPDX-License-Identifier: MIT
#pragma once

// The open document as the module sees it: its state, its editing state and permissions, and
// the page operations, which the host runs on the calling (worker) thread and reports through
// the callback.

#include "kbstr.h"
#include "kcom.h"

#include <QString>
#include <QVector>

struct KPdfPageSelection;
struct KPdfPagesOperaParam;
struct KPdfInsertPagesRequest;
class IKPagesOperaCallback;

KCOM_DECLARE_IID(IKDocument, "{1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D}");
KCOM_DECLARE_IID(IKPdfDocument, "{3913EA21-44CF-44AD-B6AE-EFB2D2A8A4EE}");
KCOM_DECLARE_IID(IKDocAction, "{2B3C4D5E-6F7A-4B2C-9D3E-4F5A6B7C8D9E}");
KCOM_DECLARE_IID(IKEditor, "{3C4D5E6F-7A8B-4C3D-AE4F-5A6B7C8D9EAF}");
KCOM_DECLARE_IID(IKEditAction, "{4D5E6F7A-8B9C-4D4E-BF5A-6B7C8D9EAFB0}");
KCOM_DECLARE_IID(IKPermissionGuard, "{5E6F7A8B-9CAD-4E5F-8A6B-7C8D9EAFB0C1}");
KCOM_DECLARE_IID(IKRightsObject, "{6F7A8B9C-ADBE-4F6A-9B7C-8D9EAFB0C1D2}");
KCOM_DECLARE_IID(IKPendingState, "{7A8B9CAD-BECF-4A7B-AC8D-9EAFB0C1D2E3}");
KCOM_DECLARE_IID(IKPageSelectionProvider, "{8B9CADBE-CFD0-4B8C-BD9E-AFB0C1D2E3F4}");

// Document states.
enum KDocumentState : std::int32_t {
    KDocStateIdle = 0,
    KDocStateBusy = 2, // a page operation runs: further operations refuse
};

// An object the document hands out for exactly one operation without arguments.
class IKDocAction : public IUnknown
{
public:
    virtual HRESULT Invoke() = 0;

protected:
    ~IKDocAction() = default;
};

class IKEditor : public IUnknown
{
public:
    // Whether the editor may be left without losing anything.
    virtual bool MayLeave() = 0;
    // Drops the editor's unsaved content.
    virtual HRESULT DiscardContent() = 0;

protected:
    ~IKEditor() = default;
};

class IKEditAction : public IUnknown
{
public:
    virtual bool FinishEditAction(bool commit, std::int32_t reserved1, std::int32_t reserved2) = 0;

protected:
    ~IKEditAction() = default;
};

class IKPermissionGuard : public IUnknown
{
public:
    // Non-zero when the guard forbids the operation.
    virtual std::int32_t IsGuarded(bool localRights) = 0;

protected:
    ~IKPermissionGuard() = default;
};

class IKRightsObject : public IUnknown
{
public:
    // Non-zero when rights management restricts the document.
    virtual std::int32_t IsRestricted() = 0;

protected:
    ~IKRightsObject() = default;
};

class IKPendingState : public IUnknown
{
public:
    virtual HRESULT Reset(std::int32_t how) = 0;

protected:
    ~IKPendingState() = default;
};

class IKPageSelectionProvider : public IUnknown
{
public:
    // Writes the document's page selection into `selection`.
    virtual HRESULT GetSelection(KPdfPageSelection* selection) = 0;

protected:
    ~IKPageSelectionProvider() = default;
};

// The record of a document that lives in the cloud; three text fields, empty for local files.
struct CloudFileEntry
{
    QString fileId;
    QString groupId;
    QString path;
};

class IKDocument : public IUnknown
{
public:
    // Pages and state.
    virtual std::int32_t GetPageCount() = 0;
    virtual HRESULT GetPageSize(std::int32_t index, float* width, float* height) = 0; // points
    virtual std::int32_t GetState() = 0;
    // Asks the user to save; answers 2 when the user declined.
    virtual std::int32_t SavePrompt(LPCWSTR message, std::int32_t a, std::int32_t b, std::int32_t c,
                                    const QString& d, std::int32_t e) = 0;

    // Editing state.
    virtual std::int32_t HasUnsavedContent() = 0;
    virtual bool IsModified() = 0;
    virtual bool HasPendingInput() = 0;
    virtual HRESULT FlushPendingInput() = 0;
    virtual bool IsModifiedAfterInput() = 0;
    virtual std::int32_t IsBlocking() = 0;
    virtual std::int32_t GetLocalRightsMode() = 0;
    virtual HRESULT GetActiveEditor(IKEditor** editor) = 0;
    virtual HRESULT GetEditAction(IKEditAction** action) = 0;

    // Permissions.
    virtual std::uint32_t GetPermissionFlags() = 0;
    virtual HRESULT GetPermissionGuard(IKPermissionGuard** guard) = 0;
    virtual HRESULT GetRightsObject(IKRightsObject** rights) = 0;
    virtual std::int32_t GetPermissionEnforcement() = 0;

    // Page operations, called on a worker thread; negative on failure.
    virtual HRESULT DeletePages(const KPdfPagesOperaParam* request, IKPagesOperaCallback* callback) = 0;
    virtual HRESULT InsertBlankPages(const KPdfInsertPagesRequest* request,
                                     IKPagesOperaCallback* callback) = 0;
    virtual HRESULT ReversePages(std::int32_t first, std::int32_t last, std::int32_t swaps,
                                 IKPagesOperaCallback* callback) = 0;

    // Before a deletion or insertion: the first on the document, the second on the object
    // the document hands out when it has one.
    virtual HRESULT PreparePageOperation() = 0;
    virtual HRESULT GetPageOperationPreparer(IKDocAction** preparer) = 0;
    virtual HRESULT NotifyPagesInserted() = 0;
    // After a cancelled reversal: puts the original order back.
    virtual HRESULT GetReverseRestorer(IKDocAction** restorer) = 0;

    // The document's view object (IKView) and what the editing tools need of it.
    virtual HRESULT GetView(IUnknown** view) = 0;
    virtual std::int32_t GetToolMode() = 0;
    virtual HRESULT GetPendingState(IKPendingState** state) = 0;
    // Settling the interactive state before an insertion.
    virtual HRESULT GetCurrentEditObject(IKDocAction** endEdit) = 0;
    virtual HRESULT UpdateState() = 0;

    // Flags a document opened from a temporary (clipboard) file.
    virtual HRESULT SetTemporaryFile(bool temporary) = 0;
    virtual HRESULT SetImported(bool imported) = 0;

protected:
    ~IKDocument() = default;
};

class IKPdfDocument : public IKDocument
{
public:
    // Fills `pages` with the indices of the blank pages; exactly 0 on success.
    virtual HRESULT DetectEmptyPages(QVector<int>* pages, IKPagesOperaCallback* callback) = 0;
    // Makes a running DetectEmptyPages return early.
    virtual HRESULT CancelDetectEmptyPages() = 0;
    virtual HRESULT GetPageSelectionProvider(IKPageSelectionProvider** provider) = 0;
    virtual HRESULT GetFileId(QString* id) = 0;
    virtual HRESULT GetIntegrityCheckValue(QString* value) = 0;
    virtual HRESULT GetCloudFileEntry(CloudFileEntry* entry) = 0;

protected:
    ~IKPdfDocument() = default;
};
