#pragma once

// An open PDF file as the host's document (IKPdfDocument, and so IKDocument), on MuPDF.
//
// Ownership: open() returns the only reference; the document owns its view and its frame and
// keeps them for its whole life (view() and frame() lend them). Real, atomic reference count.
//
// Threads: created and queried on the GUI thread. The page operations (built later) run on one
// worker thread at a time under the document's own lock; the GUI's queries (page count, sizes,
// state) read a snapshot and never wait for a running operation. The file is only read.

#include "pdf_global.h"

#include "ikdocument.h"
#include "kcomptr.h"
#include "kpdfeditingknobs.h"
#include "kpdfpageselection.h"

#include <QAtomicInt>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class KPdfHostView;
class KPdfHostDocumentPrivate;

class HOST_PDF_EXPORT KPdfHostDocument final : public IKPdfDocument
{
public:
    // Opens `path` for reading. On failure: null, and `errorMessage` (when given) holds one line
    // such as "cannot open file.pdf: no objects found". Missing, unreadable, non-PDF and
    // password-protected files are refused, and so are damaged files that MuPDF cannot repair
    // or whose repair recovers no page; other damaged files open, and warnings() tells what was
    // repaired. A sound file without pages opens.
    static KComPtr<KPdfHostDocument> open(const QString& path, QString* errorMessage);

    // IUnknown
    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IKDocument: pages and state
    std::int32_t GetPageCount() override;
    HRESULT GetPageSize(std::int32_t index, float* width, float* height) override;
    std::int32_t GetState() override;
    std::int32_t SavePrompt(LPCWSTR message, std::int32_t a, std::int32_t b, std::int32_t c,
                            const QString& text, std::int32_t e) override;

    // IKDocument: editing state (see KPdfEditingKnobs)
    std::int32_t HasUnsavedContent() override;
    bool IsModified() override;
    bool HasPendingInput() override;
    HRESULT FlushPendingInput() override;
    bool IsModifiedAfterInput() override;
    std::int32_t IsBlocking() override;
    std::int32_t GetLocalRightsMode() override;
    HRESULT GetActiveEditor(IKEditor** editor) override;
    HRESULT GetEditAction(IKEditAction** action) override;

    // IKDocument: permissions
    std::uint32_t GetPermissionFlags() override;
    HRESULT GetPermissionGuard(IKPermissionGuard** guard) override;
    HRESULT GetRightsObject(IKRightsObject** rights) override;
    std::int32_t GetPermissionEnforcement() override;

    // IKDocument: page operations (not yet: E_NOTIMPL)
    HRESULT DeletePages(const KPdfPagesOperaParam* request,
                        IKPagesOperaCallback* callback) override;
    HRESULT InsertBlankPages(const KPdfInsertPagesRequest* request,
                             IKPagesOperaCallback* callback) override;
    HRESULT ReversePages(std::int32_t first, std::int32_t last, std::int32_t swaps,
                         IKPagesOperaCallback* callback) override;
    HRESULT PreparePageOperation() override;
    HRESULT GetPageOperationPreparer(IKDocAction** preparer) override;
    HRESULT NotifyPagesInserted() override;
    HRESULT GetReverseRestorer(IKDocAction** restorer) override;

    // IKDocument: view and interactive state
    HRESULT GetView(IUnknown** view) override; // the view's IKView
    std::int32_t GetToolMode() override;
    HRESULT GetPendingState(IKPendingState** state) override;
    HRESULT GetCurrentEditObject(IKDocAction** endEdit) override;
    HRESULT UpdateState() override;
    HRESULT SetTemporaryFile(bool temporary) override;
    HRESULT SetImported(bool imported) override;

    // IKPdfDocument
    HRESULT DetectEmptyPages(QVector<int>* pages, IKPagesOperaCallback* callback) override;
    HRESULT CancelDetectEmptyPages() override;
    HRESULT GetPageSelectionProvider(IKPageSelectionProvider** provider) override;
    HRESULT GetFileId(QString* id) override;
    HRESULT GetIntegrityCheckValue(QString* value) override;
    HRESULT GetCloudFileEntry(CloudFileEntry* entry) override;

    // The host side.
    QString filePath() const;
    // MuPDF's warnings while opening (repairs of a damaged file), in order.
    QStringList warnings() const;
    // From the snapshot: never waits for a running page operation.
    int pageCount() const;
    QSizeF pageSize(int index) const; // points; invalid size when out of range

    // First string of the trailer's /ID as lower-case hex; empty when the file has none.
    QString fileId() const;
    // SHA-256 of the file's bytes at open, lower-case hex.
    QString integrityValue() const;

    // Borrowed: live as long as the document.
    KPdfHostView* view() const;
    IUnknown* frame() const;

    // What SavePrompt answers (2 = the user declined); without a handler it answers 1.
    void setSavePromptHandler(std::function<int()> handler);

    // The document's own page selection, answered by the page-selection provider; empty (no
    // range, no list) until set.
    void setDocumentSelection(const KPdfPageSelection& selection);
    KPdfPageSelection documentSelection() const;

    KPdfEditingKnobs editingKnobs() const;
    void setEditingKnobs(const KPdfEditingKnobs& knobs);

private:
    friend class KPdfHostDocumentPrivate;

    KPdfHostDocument();
    ~KPdfHostDocument();
    KPdfHostDocument(const KPdfHostDocument&) = delete;
    KPdfHostDocument& operator=(const KPdfHostDocument&) = delete;

    QAtomicInt m_refs{1};
    std::unique_ptr<KPdfHostDocumentPrivate> const d;
};
