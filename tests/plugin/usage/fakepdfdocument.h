// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// A stand-in for the host's PDF document: every operation is trivial (no pages, nothing
// modified, operations succeed without doing anything), the identity getters, the page count
// and the reversal's status answer what the test set; the detection and the deletion call the
// test's function when one is set (on the task's worker). It counts references like a host object
// and deletes itself on the last Release, so tests can check that callers release what they take.

#include "ikdocument.h"
#include "kcomptr.h"

#include <QAtomicInt>

#include <atomic>
#include <functional>

class FakePdfDocument final : public IKPdfDocument
{
public:
    // Created with one reference, held by the returned pointer.
    static KComPtr<FakePdfDocument> create()
    {
        return KComPtr<FakePdfDocument>::adopt(new FakePdfDocument);
    }

    QString fileId;
    QString integrityCheckValue;
    CloudFileEntry cloudEntry;
    bool offersPdfDocument = true; // answers QueryInterface for IKPdfDocument
    HRESULT identityResult = S_OK; // what the three identity getters return
    std::int32_t pageCount = 0;    // what GetPageCount answers
    HRESULT reverseResult = S_OK;  // what ReversePages returns, without changing anything
    std::atomic<int> reverseCalls{0};
    std::function<HRESULT(QVector<int>*, IKPagesOperaCallback*)> detect;
    std::function<HRESULT(const KPdfPagesOperaParam*, IKPagesOperaCallback*)> deletePages;

    int refCount() const { return m_refs.loadAcquire(); }

    // IUnknown
    HRESULT QueryInterface(const KIID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKDocument>() ||
            (offersPdfDocument && iid == kiidOf<IKPdfDocument>())) {
            *object = static_cast<IKPdfDocument*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(m_refs.fetchAndAddOrdered(1) + 1); }
    ULONG Release() override
    {
        const int left = m_refs.fetchAndAddOrdered(-1) - 1;
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    // IKDocument
    std::int32_t GetPageCount() override { return pageCount; }
    HRESULT GetPageSize(std::int32_t, float* width, float* height) override
    {
        if (width)
            *width = 0;
        if (height)
            *height = 0;
        return E_INVALIDARG;
    }
    std::int32_t GetState() override { return KDocStateIdle; }
    std::int32_t SavePrompt(LPCWSTR, std::int32_t, std::int32_t, std::int32_t, const QString&,
                            std::int32_t) override
    {
        return 0;
    }
    std::int32_t HasUnsavedContent() override { return 0; }
    bool IsModified() override { return false; }
    bool HasPendingInput() override { return false; }
    HRESULT FlushPendingInput() override { return S_OK; }
    bool IsModifiedAfterInput() override { return false; }
    std::int32_t IsBlocking() override { return 0; }
    std::int32_t GetLocalRightsMode() override { return 0; }
    HRESULT GetActiveEditor(IKEditor** editor) override { return none(editor); }
    HRESULT GetEditAction(IKEditAction** action) override { return none(action); }
    std::uint32_t GetPermissionFlags() override { return 0xffffffffu; }
    HRESULT GetPermissionGuard(IKPermissionGuard** guard) override { return none(guard); }
    HRESULT GetRightsObject(IKRightsObject** rights) override { return none(rights); }
    std::int32_t GetPermissionEnforcement() override { return 0; }
    HRESULT DeletePages(const KPdfPagesOperaParam* request, IKPagesOperaCallback* callback) override
    {
        return deletePages ? deletePages(request, callback) : S_OK;
    }
    HRESULT InsertBlankPages(const KPdfInsertPagesRequest*, IKPagesOperaCallback*) override
    {
        return S_OK;
    }
    HRESULT ReversePages(std::int32_t, std::int32_t, std::int32_t, IKPagesOperaCallback*) override
    {
        ++reverseCalls;
        return reverseResult;
    }
    HRESULT PreparePageOperation() override { return S_OK; }
    HRESULT GetPageOperationPreparer(IKDocAction** preparer) override { return none(preparer); }
    HRESULT NotifyPagesInserted() override { return S_OK; }
    HRESULT GetReverseRestorer(IKDocAction** restorer) override { return none(restorer); }
    HRESULT GetView(IUnknown** view) override { return none(view); }
    std::int32_t GetToolMode() override { return 0; }
    HRESULT GetPendingState(IKPendingState** state) override { return none(state); }
    HRESULT GetCurrentEditObject(IKDocAction** endEdit) override { return none(endEdit); }
    HRESULT UpdateState() override { return S_OK; }
    HRESULT SetTemporaryFile(bool) override { return S_OK; }
    HRESULT SetImported(bool) override { return S_OK; }

    // IKPdfDocument
    HRESULT DetectEmptyPages(QVector<int>* pages, IKPagesOperaCallback* callback) override
    {
        if (detect)
            return detect(pages, callback);
        if (pages)
            pages->clear();
        return S_OK;
    }
    HRESULT CancelDetectEmptyPages() override { return S_OK; }
    HRESULT GetPageSelectionProvider(IKPageSelectionProvider** provider) override
    {
        return none(provider);
    }
    HRESULT GetFileId(QString* id) override { return answer(id, fileId); }
    HRESULT GetIntegrityCheckValue(QString* value) override
    {
        return answer(value, integrityCheckValue);
    }
    HRESULT GetCloudFileEntry(CloudFileEntry* entry) override
    {
        if (!entry)
            return E_POINTER;
        if (kSucceeded(identityResult))
            *entry = cloudEntry;
        return identityResult;
    }

private:
    FakePdfDocument() = default;
    ~FakePdfDocument() = default;

    // The document offers none of its optional objects.
    template <class T> static HRESULT none(T** out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT answer(QString* out, const QString& value) const
    {
        if (!out)
            return E_POINTER;
        if (kSucceeded(identityResult))
            *out = value;
        return identityResult;
    }

    QAtomicInt m_refs{1};
};
