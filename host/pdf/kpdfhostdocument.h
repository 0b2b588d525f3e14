// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// An open PDF file as the host's document (IKPdfDocument, and so IKDocument), on MuPDF.
//
// Ownership: open() returns the only reference; the document owns its view and its frame and
// keeps them for its whole life (view() and frame() lend them). Real, atomic reference count.
//
// Threads: created and queried on the GUI thread. The page operations run on the calling (worker)
// thread, one at a time: while one runs GetState() answers 2 and any other operation, undo, redo
// or save refuses at once (negative status, or false). The GUI's queries (page count, sizes,
// state, history, modification) read a snapshot and never wait for a running operation. The
// changes arrive as signals of notifier(), queued on the GUI thread.
//
// Files: opening only reads the file; nothing writes it until save() or saveAs(), which replace
// their target atomically.

#include "kpdfstatesnapshot.h"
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

class KPdfDocumentNotifier;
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

    // Why open() refused: a password is wanted (none given, or the empty one did not open
    // it), the one given is wrong, or anything else.
    enum class OpenFailure { None, NeedsPassword, WrongPassword, Other };
    // The same, for an encrypted file with an open password: `password` (the user's or the
    // owner's) opens it. The password is kept in memory only, for the document's own copies.
    static KComPtr<KPdfHostDocument> open(const QString& path, const QByteArray& password,
                                          QString* errorMessage, OpenFailure* failure = nullptr);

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

    // IKDocument: page operations. Each calls the callback's waitIfPaused() and isCanceled()
    // before every unit of work (a page deleted or inserted, a pair of pages swapped), and
    // onProgress(done, total) after a unit that raised the percent, at most every 5 ms, after the
    // last unit always, and, when it stops early, with the units done; a cancel keeps the units
    // done and answers E_ABORT. A
    // deletion of every page, or a request naming a page that does not exist, changes nothing
    // and answers a negative status. Each operation that changed the pages is one undo step.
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

    // IKPdfDocument. The detection reports onProgress(percent, 100), answers exactly 0 when it
    // examined every page (E_ABORT once CancelDetectEmptyPages() stopped it) and leaves a score
    // per page in blankPageScores(); see KPdfBlankDetector for what counts as blank. A cancel
    // made while no detection runs stops the next one at its start (a task still queued is
    // cancelled so); every detection clears it when it ends. The unit hook hears of every
    // page examined.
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
    // Whether MuPDF had to repair the file to open it (its pages are what the repair found).
    bool wasRepaired() const;
    // What opened the file (empty when no password was needed).
    QByteArray password() const;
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

    // The history of the page operations. Every operation that changed the pages, finished or
    // cancelled part-way, is one step; undo() and redo() put back the exact page list. Both
    // refuse (false, and `error` says why) while an operation runs or when there is no step.
    bool canUndo() const;
    bool canRedo() const;
    // "Delete pages", "Insert pages", "Reverse pages", "Merge pages", "Move pages", "Rotate pages",
    // "Duplicate pages", "Copy pages"; empty if none.
    QString undoText() const;
    QString redoText() const;
    bool undo(QString* error = nullptr);
    bool redo(QString* error = nullptr);

    // Whether the pages differ from the file as last saved (or opened). Not the same as
    // IsModified(), which answers for the (absent) text editor.
    bool isModified() const;
    // Writes the document over filePath(): the bytes it was opened from and one incremental
    // update after them. The new file is written beside the target, flushed to disk and renamed
    // over it (see KAtomicFile): the target keeps its mode, owner and group; a symbolic link is
    // followed and stays; a read-only target ("cannot save X: X is read-only") and one that is
    // not a regular file are refused. On failure the target is untouched and `error` says why
    // in one line naming the target. Refuses while an operation runs. The history stays.
    bool save(QString* error = nullptr);
    // Writes a full file without the objects nothing refers to any more (deleted pages really
    // leave it) to `path`, the same safe way; `compact` also renumbers objects
    // and compresses streams. Afterwards filePath() is `path` and save() writes there.
    bool saveAs(const QString& path, bool compact, QString* error = nullptr);

    // The same two saves with the caller's choices, and why they refused (ReadOnlyTarget: asking
    // the user and saving again with overwriteReadOnly may succeed).
    struct SaveOptions
    {
        // A target without write permission is replaced only when the user said so.
        bool overwriteReadOnly = false;
    };
    enum class SaveFailure { None, ReadOnlyTarget, Other };
    bool save(const SaveOptions& options, QString* error, SaveFailure* failure = nullptr);
    bool saveAs(const QString& path, bool compact, const SaveOptions& options, QString* error,
                SaveFailure* failure = nullptr);
    // What save() writes (the bytes opened and one incremental update after them), to `path`
    // instead, the same safe way: no copy of the source is needed. Afterwards filePath() is
    // `path`.
    bool saveIncrementalAs(const QString& path, const SaveOptions& options, QString* error,
                           SaveFailure* failure = nullptr);

    // Merges every page of `files`, in order, before index `position` (0 = in front, the page
    // count = at the end) as one undo step; runs on the calling thread like the other page
    // operations (progress, pause and cancel through `callback`, which may be null). A source
    // that cannot be opened changes nothing.
    HRESULT mergePages(const QStringList& files, int position, IKPagesOperaCallback* callback);
    // Arranging pages. Each is a page operation like mergePages: on the calling thread, one undo
    // step, progress, pause and cancel through `callback` (may be null; one unit per page),
    // HRESULT_FROM_WIN32(ERROR_BUSY) while another operation runs. `pages` are zero-based, distinct
    // and in range (E_INVALIDARG otherwise, and for an empty list), in any order: they are taken in
    // document order. A cancel keeps the units done (E_ABORT), and the pages are whole either way.
    //
    // Moves the pages so that they stand together, in document order, before the page that is
    // at index `position` now (0..count; count = at the end). When that page is one of them the
    // block goes where it was. A move that changes nothing answers S_OK and adds no step.
    HRESULT movePages(const QVector<int>& pages, int position, IKPagesOperaCallback* callback);
    // Adds `degrees` (a multiple of 90, negative allowed) to each page's rotation (an inherited
    // /Rotate included), written on the page itself: the page keeps its object, so links and
    // bookmarks to it still land there; undo puts back the old /Rotate. A whole turn changes
    // nothing (S_OK, no step).
    HRESULT rotatePages(const QVector<int>& pages, int degrees, IKPagesOperaCallback* callback);
    // Puts a copy of each page right after it: a new page object sharing contents and resources,
    // with annotations of its own.
    HRESULT duplicatePages(const QVector<int>& pages, IKPagesOperaCallback* callback);
    // Copies `pages` of `source` (its current, edited state; this document too) before
    // `position` of this one, with what they carry, as the merge does.
    HRESULT copyPagesFrom(KPdfHostDocument* source, const QVector<int>& pages, int position,
                          IKPagesOperaCallback* callback);
    // Writes a new PDF of just `pages` (distinct, in range), in the order given, to `path`, the
    // way saveAs() writes a compact file; refuses the document's own file. The document and its
    // history stay as they are. False with `error` (one line naming the target) on failure.
    bool extractPages(const QVector<int>& pages, const QString& path, QString* error = nullptr);

    // The bytes of a PDF file of the current, edited state (for drawing what the user sees);
    // empty with `error` while an operation runs or when it cannot be written.
    QByteArray currentStateBytes(QString* error = nullptr) const;
    // The current state for threads that draw or scan pages: made once per state (after each
    // operation, undo or redo) and shared until the next change; while nothing has changed since
    // opening, the bytes the file was read from (the path of a file too large to hold). Any
    // thread; never waits for a page operation: null with `busy` set while one holds the
    // document, null with `error` when the state cannot be written.
    KPdfStateSnapshotPtr stateSnapshot(bool* busy = nullptr, QString* error = nullptr) const;

    // Of the last blank-page detection: per page, ink in parts per million of the page's inner
    // area (0 = nothing painted), or -1 for a page not examined. Empty before the first.
    QVector<double> blankPageScores() const;
    // The blank pages the last detection found, in its order; empty after a detection that
    // failed or was cancelled.
    QVector<int> blankPages() const;

    // Lent: lives as long as the document, on the thread that opened it.
    KPdfDocumentNotifier* notifier() const;

    // Tests: called on the operation's thread after each unit of a page operation, with the
    // units done and the total, before the callback hears of it; may block to hold the
    // operation at a chosen unit. An empty function removes it.
    void setOperationUnitHookForTesting(std::function<void(int, int)> hook);
    // Tests: called on the thread of a save, an undo or a redo once it holds the document,
    // before it works; may block to hold it there. An empty function removes it.
    void setHoldHookForTesting(std::function<void()> hook);

private:
    friend class KPdfHostDocumentPrivate;

    KPdfHostDocument();
    ~KPdfHostDocument();
    KPdfHostDocument(const KPdfHostDocument&) = delete;
    KPdfHostDocument& operator=(const KPdfHostDocument&) = delete;

    QAtomicInt m_refs{1};
    std::unique_ptr<KPdfHostDocumentPrivate> const d;
};
