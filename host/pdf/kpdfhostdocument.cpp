// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdfhostdocument.h"

#include "kcompart_p.h"
#include "kfzwarningcapture.h"
#include "kpdfguarded_p.h"
#include "kpdfhostdocument_p.h"
#include "kthumbnailpanemodel.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

// Invariant: m_fz, the snapshot, the file id, the integrity value and the permissions are set
// once in open() before the document is handed out; afterwards only a page operation (holding
// m_docMutex) changes m_fz and then replaces the snapshot.

class KPdfHostDocumentPrivate::SelectionProvider final : public IKPageSelectionProvider
{
public:
    explicit SelectionProvider(KPdfHostDocument* owner) : m_owner(owner) {}
    KCOM_PART_IUNKNOWN(IKPageSelectionProvider)
    HRESULT GetSelection(KPdfPageSelection* selection) override
    {
        if (!selection)
            return E_POINTER;
        *selection = m_owner->documentSelection();
        return S_OK;
    }

private:
    KPdfHostDocument* m_owner;
};

class KPdfHostDocumentPrivate::EditAction final : public IKEditAction
{
public:
    explicit EditAction(KPdfHostDocument* owner) : m_owner(owner) {}
    KCOM_PART_IUNKNOWN(IKEditAction)
    bool FinishEditAction(bool, std::int32_t, std::int32_t) override
    {
        return m_owner->editingKnobs().finishEditAction;
    }

private:
    KPdfHostDocument* m_owner;
};

class KPdfHostDocumentPrivate::Editor final : public IKEditor
{
public:
    explicit Editor(KPdfHostDocument* owner) : m_owner(owner) {}
    KCOM_PART_IUNKNOWN(IKEditor)
    bool MayLeave() override { return m_owner->editingKnobs().editorMayLeave; }
    HRESULT DiscardContent() override
    {
        KPdfEditingKnobs knobs = m_owner->editingKnobs();
        knobs.unsavedContent = 0;
        knobs.modified = false;
        knobs.modifiedAfterInput = false;
        knobs.pendingInput = false;
        m_owner->setEditingKnobs(knobs);
        return S_OK;
    }

private:
    KPdfHostDocument* m_owner;
};

class KPdfHostDocumentPrivate::PendingState final : public IKPendingState
{
public:
    explicit PendingState(KPdfHostDocument* owner) : m_owner(owner) {}
    KCOM_PART_IUNKNOWN(IKPendingState)
    HRESULT Reset(std::int32_t) override { return S_OK; }

private:
    KPdfHostDocument* m_owner;
};

// An action with nothing to do in a host without editors (ending the current edit, preparing
// a page operation).
class KPdfHostDocumentPrivate::DocAction final : public IKDocAction
{
public:
    explicit DocAction(KPdfHostDocument* owner) : m_owner(owner) {}
    KCOM_PART_IUNKNOWN(IKDocAction)
    HRESULT Invoke() override { return S_OK; }

private:
    KPdfHostDocument* m_owner;
};

// The follow-up after a cancelled reversal: puts the order from before it back.
class KPdfHostDocumentPrivate::RestoreAction final : public IKDocAction
{
public:
    RestoreAction(KPdfHostDocument* owner, KPdfHostDocumentPrivate* d) : m_owner(owner), m_d(d) {}
    KCOM_PART_IUNKNOWN(IKDocAction)
    HRESULT Invoke() override { return m_d->restoreCancelledReversal(); }

private:
    KPdfHostDocument* m_owner;
    KPdfHostDocumentPrivate* m_d;
};

KPdfHostDocumentPrivate::KPdfHostDocumentPrivate(KPdfHostDocument* owner)
    : q(owner), m_selectionProvider(std::make_unique<SelectionProvider>(owner)),
      m_editAction(std::make_unique<EditAction>(owner)), m_editor(std::make_unique<Editor>(owner)),
      m_pendingState(std::make_unique<PendingState>(owner)),
      m_currentEditObject(std::make_unique<DocAction>(owner)),
      m_preparer(std::make_unique<DocAction>(owner)),
      m_restorer(std::make_unique<RestoreAction>(owner, this))
{
}

KPdfHostDocumentPrivate::~KPdfHostDocumentPrivate() = default;

KPdfHostDocumentPrivate::Snapshot KPdfHostDocumentPrivate::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_snapshotMutex);
    return m_snapshot;
}

void KPdfHostDocumentPrivate::setSnapshot(Snapshot snapshot)
{
    std::lock_guard<std::mutex> lock(m_snapshotMutex);
    m_snapshot = std::move(snapshot);
}

namespace {

HRESULT kNoObject(void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return E_FAIL;
}

} // namespace

KComPtr<KPdfHostDocument> KPdfHostDocument::open(const QString& path, QString* errorMessage)
{
    return open(path, QByteArray(), errorMessage);
}

KComPtr<KPdfHostDocument> KPdfHostDocument::open(const QString& path, const QByteArray& password,
                                                 QString* errorMessage, OpenFailure* failure)
{
    const QFileInfo info(path);
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    OpenFailure why = OpenFailure::Other;
    const auto refuse = [&](const QString& reason) {
        if (errorMessage)
            *errorMessage = QStringLiteral("cannot open %1: %2").arg(name, reason);
        if (failure)
            *failure = why;
        return KComPtr<KPdfHostDocument>();
    };
    if (failure)
        *failure = OpenFailure::None;
    if (path.isEmpty())
        return refuse(QStringLiteral("no file name given"));
    if (!info.exists())
        return refuse(QStringLiteral("the file does not exist"));
    if (info.isDir())
        return refuse(QStringLiteral("it is a folder"));
    // A pipe or a device would block the read, or never end.
    if (!info.isFile())
        return refuse(QStringLiteral("not a regular file"));
    if (info.size() == 0)
        return refuse(QStringLiteral("the file is empty, not a PDF file"));

    // The integrity value covers the bytes as they are on disk, before MuPDF reads a thing.
    // Files up to KFzDocument::kInMemoryLimit are read once and parsed from memory.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    QByteArray bytes;
    if (file.size() <= KFzDocument::kInMemoryLimit) {
        try {
            bytes = file.readAll();
        } catch (const std::bad_alloc&) {
            bytes.clear();
        }
        if (bytes.size() != file.size())
            return refuse(file.error() != QFileDevice::NoError ? file.errorString()
                                                               : QStringLiteral("read error"));
    }
    const QByteArray head = bytes.isEmpty() ? file.read(1024) : bytes.left(1024);
    QString integrity;
    if (bytes.isEmpty()) {
        QCryptographicHash sha(QCryptographicHash::Sha256);
        if (!file.seek(0) || !sha.addData(&file))
            return refuse(file.errorString());
        integrity = QString::fromLatin1(sha.result().toHex());
    }
    file.close();

    KComPtr<KPdfHostDocument> doc = KComPtr<KPdfHostDocument>::adopt(new KPdfHostDocument);
    KPdfHostDocumentPrivate* d = doc->d.get();
    d->m_path = path;
    d->m_openedPath = path;
    if (!integrity.isEmpty())
        std::call_once(d->m_integrityOnce, [d, &integrity] { d->m_integrity = integrity; });

    KFzWarningCapture capture;
    int unreadable = 0;
    QVector<QRectF> bounds;
    QString reason;
    KFzError::Kind kind = KFzError::Kind::Generic;
    const KGuardOutcome opened = kGuarded(
        [&] {
            d->m_fz = bytes.isEmpty() ? KFzDocument::open(path, password)
                                      : KFzDocument::openMemory(bytes, password);
            const bool repaired = d->m_fz->wasRepaired();
            bounds = d->m_fz->allPageBounds(&unreadable, &d->m_openedPageObjects,
                                            &d->m_openedPageSizes, &d->m_openedPageGenerations);
            // MuPDF repairs a damaged file when it meets the damage, here possibly half-way
            // through the pages, and the repaired page tree may hold other pages. Every command
            // works on the repaired one, so the pages shown are read from it.
            if (!repaired && d->m_fz->wasRepaired())
                bounds = d->m_fz->allPageBounds(&unreadable, &d->m_openedPageObjects,
                                                &d->m_openedPageSizes, &d->m_openedPageGenerations);
            d->m_fileId = QString::fromLatin1(d->m_fz->firstFileId().toHex());
            d->m_permissions = d->m_fz->permissionFlags();
            d->m_repaired = d->m_fz->wasRepaired();
            d->m_kidsIndirect = !d->m_openedPageGenerations.empty();
        },
        &reason, nullptr, &kind);
    if (opened == KGuardOutcome::OutOfMemory)
        return refuse(QStringLiteral("out of memory"));
    if (opened == KGuardOutcome::Failed) {
        if (kind == KFzError::Kind::NeedsPassword || kind == KFzError::Kind::WrongPassword) {
            why = kind == KFzError::Kind::WrongPassword ? OpenFailure::WrongPassword
                                                        : OpenFailure::NeedsPassword;
            return refuse(reason);
        }
        if (kind != KFzError::Kind::OutOfMemory && !head.contains("%PDF-"))
            return refuse(QStringLiteral("not a PDF file (%1)").arg(reason));
        return refuse(reason);
    }
    d->m_warnings = capture.take();
    // A file that states it has no pages is fine (pages can be inserted); one whose damage lost
    // every page is not worth opening.
    if (bounds.isEmpty() && !d->m_warnings.isEmpty()) {
        // The last real problem says most; MuPDF's repeat counts say nothing.
        QString last;
        for (const QString& w : qAsConst(d->m_warnings))
            if (!w.startsWith(QLatin1String("... repeated")))
                last = w;
        return refuse(
            QStringLiteral("the file is damaged and no page could be recovered (%1)").arg(last));
    }
    if (unreadable > 0)
        d->m_warnings << QStringLiteral(
                             "%1 page(s) without a readable page box, shown as US Letter")
                             .arg(unreadable);

    KPdfHostDocumentPrivate::Snapshot snapshot;
    snapshot.pageSizes.reserve(bounds.size());
    for (const QRectF& r : bounds)
        snapshot.pageSizes << r.size();
    d->setSnapshot(std::move(snapshot));

    d->m_view = KPdfHostView::create(doc.get());
    d->m_frame = KPdfHostFrame::create();
    // The thumbnail selection and the current page follow the page list. The pane's model is
    // the context: it lives on the GUI thread, so a change made on a worker arrives queued.
    KPdfHostView* view = d->m_view.get();
    QObject::connect(&d->m_notifier, &KPdfDocumentNotifier::pagesChanged, view->thumbnailPane(),
                     [view] {
                         KPdfHostDocument* document = view->document();
                         if (!document)
                             return;
                         const int count = document->pageCount();
                         view->thumbnailPane()->trimToPageCount(count);
                         if (view->currentPage() >= count)
                             view->setCurrentPage(std::max(0, count - 1));
                     });
    return doc;
}

KPdfHostDocument::KPdfHostDocument() : d(std::make_unique<KPdfHostDocumentPrivate>(this)) {}

KPdfHostDocument::~KPdfHostDocument()
{
    if (d->m_view)
        d->m_view->detachDocument();
}

HRESULT KPdfHostDocument::QueryInterface(const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKDocument>() ||
        iid == kiidOf<IKPdfDocument>()) {
        *object = static_cast<IKPdfDocument*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG KPdfHostDocument::AddRef()
{
    return ULONG(m_refs.fetchAndAddOrdered(1) + 1);
}

ULONG KPdfHostDocument::Release()
{
    const int left = m_refs.fetchAndSubOrdered(1) - 1;
    if (left == 0)
        delete this;
    return ULONG(left);
}

std::int32_t KPdfHostDocument::GetPageCount()
{
    return pageCount();
}

HRESULT KPdfHostDocument::GetPageSize(std::int32_t index, float* width, float* height)
{
    if (!width || !height)
        return E_POINTER;
    const QSizeF size = pageSize(index);
    if (!size.isValid()) {
        *width = 0;
        *height = 0;
        return E_INVALIDARG;
    }
    *width = float(size.width());
    *height = float(size.height());
    return S_OK;
}

std::int32_t KPdfHostDocument::GetState()
{
    return d->m_state.load();
}

std::int32_t KPdfHostDocument::SavePrompt(LPCWSTR, std::int32_t, std::int32_t, std::int32_t,
                                          const QString&, std::int32_t)
{
    std::function<int()> handler;
    {
        std::lock_guard<std::mutex> lock(d->m_stateMutex);
        handler = d->m_savePrompt;
    }
    // Outside the lock: the handler may show a dialog and spin an event loop.
    return handler ? handler() : 1;
}

std::int32_t KPdfHostDocument::HasUnsavedContent()
{
    return editingKnobs().unsavedContent;
}
bool KPdfHostDocument::IsModified()
{
    return editingKnobs().modified;
}
bool KPdfHostDocument::HasPendingInput()
{
    return editingKnobs().pendingInput;
}

HRESULT KPdfHostDocument::FlushPendingInput()
{
    std::lock_guard<std::mutex> lock(d->m_stateMutex);
    d->m_knobs.pendingInput = false;
    return S_OK;
}

bool KPdfHostDocument::IsModifiedAfterInput()
{
    return editingKnobs().modifiedAfterInput;
}
std::int32_t KPdfHostDocument::IsBlocking()
{
    return editingKnobs().blocking;
}
std::int32_t KPdfHostDocument::GetLocalRightsMode()
{
    return editingKnobs().localRightsMode;
}

HRESULT KPdfHostDocument::GetActiveEditor(IKEditor** editor)
{
    if (!editingKnobs().hasActiveEditor)
        return kNoObject(reinterpret_cast<void**>(editor));
    return kHandOutPart<IKEditor>(d->m_editor.get(), editor);
}

HRESULT KPdfHostDocument::GetEditAction(IKEditAction** action)
{
    return kHandOutPart<IKEditAction>(d->m_editAction.get(), action);
}

std::uint32_t KPdfHostDocument::GetPermissionFlags()
{
    return d->m_permissions;
}

HRESULT KPdfHostDocument::GetPermissionGuard(IKPermissionGuard** guard)
{
    return kNoObject(reinterpret_cast<void**>(guard));
}

HRESULT KPdfHostDocument::GetRightsObject(IKRightsObject** rights)
{
    return kNoObject(reinterpret_cast<void**>(rights));
}

std::int32_t KPdfHostDocument::GetPermissionEnforcement()
{
    return editingKnobs().permissionEnforcement;
}

HRESULT KPdfHostDocument::DeletePages(const KPdfPagesOperaParam* request,
                                      IKPagesOperaCallback* callback)
{
    return d->deletePages(request, callback);
}

HRESULT KPdfHostDocument::InsertBlankPages(const KPdfInsertPagesRequest* request,
                                           IKPagesOperaCallback* callback)
{
    return d->insertBlankPages(request, callback);
}

HRESULT KPdfHostDocument::ReversePages(std::int32_t first, std::int32_t last, std::int32_t swaps,
                                       IKPagesOperaCallback* callback)
{
    return d->reversePages(first, last, swaps, callback);
}

HRESULT KPdfHostDocument::PreparePageOperation()
{
    return S_OK;
}

HRESULT KPdfHostDocument::GetPageOperationPreparer(IKDocAction** preparer)
{
    return kHandOutPart<IKDocAction>(d->m_preparer.get(), preparer);
}

HRESULT KPdfHostDocument::NotifyPagesInserted()
{
    return S_OK;
}

HRESULT KPdfHostDocument::GetReverseRestorer(IKDocAction** restorer)
{
    return kHandOutPart<IKDocAction>(d->m_restorer.get(), restorer);
}

HRESULT KPdfHostDocument::GetView(IUnknown** view)
{
    if (!view)
        return E_POINTER;
    if (!d->m_view) {
        *view = nullptr;
        return E_FAIL;
    }
    IKView* v = d->m_view.get();
    v->AddRef();
    *view = v;
    return S_OK;
}

std::int32_t KPdfHostDocument::GetToolMode()
{
    return editingKnobs().toolMode;
}

HRESULT KPdfHostDocument::GetPendingState(IKPendingState** state)
{
    if (!editingKnobs().hasPendingState)
        return kNoObject(reinterpret_cast<void**>(state));
    return kHandOutPart<IKPendingState>(d->m_pendingState.get(), state);
}

HRESULT KPdfHostDocument::GetCurrentEditObject(IKDocAction** endEdit)
{
    if (!editingKnobs().hasCurrentEditObject)
        return kNoObject(reinterpret_cast<void**>(endEdit));
    return kHandOutPart<IKDocAction>(d->m_currentEditObject.get(), endEdit);
}

HRESULT KPdfHostDocument::UpdateState()
{
    return S_OK;
}

HRESULT KPdfHostDocument::SetTemporaryFile(bool temporary)
{
    std::lock_guard<std::mutex> lock(d->m_stateMutex);
    d->m_knobs.temporaryFile = temporary;
    return S_OK;
}

HRESULT KPdfHostDocument::SetImported(bool imported)
{
    std::lock_guard<std::mutex> lock(d->m_stateMutex);
    d->m_knobs.imported = imported;
    return S_OK;
}

HRESULT KPdfHostDocument::DetectEmptyPages(QVector<int>* pages, IKPagesOperaCallback* callback)
{
    return d->detectEmptyPages(pages, callback);
}

HRESULT KPdfHostDocument::CancelDetectEmptyPages()
{
    d->m_cancelDetection.store(true);
    return S_OK;
}

HRESULT KPdfHostDocument::GetPageSelectionProvider(IKPageSelectionProvider** provider)
{
    return kHandOutPart<IKPageSelectionProvider>(d->m_selectionProvider.get(), provider);
}

HRESULT KPdfHostDocument::GetFileId(QString* id)
{
    if (!id)
        return E_POINTER;
    *id = d->m_fileId;
    return S_OK;
}

HRESULT KPdfHostDocument::GetIntegrityCheckValue(QString* value)
{
    if (!value)
        return E_POINTER;
    *value = d->integrity();
    return S_OK;
}

HRESULT KPdfHostDocument::GetCloudFileEntry(CloudFileEntry* entry)
{
    if (!entry)
        return E_POINTER;
    *entry = CloudFileEntry();
    return S_OK;
}

QString KPdfHostDocument::filePath() const
{
    std::lock_guard<std::mutex> lock(d->m_stateMutex);
    return d->m_path;
}
QStringList KPdfHostDocument::warnings() const
{
    return d->m_warnings;
}

bool KPdfHostDocument::wasRepaired() const
{
    return d->m_repaired;
}

QByteArray KPdfHostDocument::password() const
{
    return d->m_fz->password();
}

int KPdfHostDocument::pageCount() const
{
    std::lock_guard<std::mutex> lock(d->m_snapshotMutex);
    return d->m_snapshot.pageSizes.size();
}

QSizeF KPdfHostDocument::pageSize(int index) const
{
    std::lock_guard<std::mutex> lock(d->m_snapshotMutex);
    if (index < 0 || index >= d->m_snapshot.pageSizes.size())
        return QSizeF();
    return d->m_snapshot.pageSizes.at(index);
}

QString KPdfHostDocument::fileId() const
{
    return d->m_fileId;
}
QString KPdfHostDocument::integrityValue() const
{
    return d->integrity();
}

KPdfHostView* KPdfHostDocument::view() const
{
    return d->m_view.get();
}
IUnknown* KPdfHostDocument::frame() const
{
    return d->m_frame.get();
}

void KPdfHostDocument::setSavePromptHandler(std::function<int()> handler)
{
    std::lock_guard<std::mutex> lock(d->m_stateMutex);
    d->m_savePrompt = std::move(handler);
}

void KPdfHostDocument::setDocumentSelection(const KPdfPageSelection& selection)
{
    std::lock_guard<std::mutex> lock(d->m_stateMutex);
    d->m_selection = selection;
}

KPdfPageSelection KPdfHostDocument::documentSelection() const
{
    std::lock_guard<std::mutex> lock(d->m_stateMutex);
    return d->m_selection;
}

KPdfEditingKnobs KPdfHostDocument::editingKnobs() const
{
    std::lock_guard<std::mutex> lock(d->m_stateMutex);
    return d->m_knobs;
}

void KPdfHostDocument::setEditingKnobs(const KPdfEditingKnobs& knobs)
{
    std::lock_guard<std::mutex> lock(d->m_stateMutex);
    d->m_knobs = knobs;
}

bool KPdfHostDocument::canUndo() const
{
    return d->snapshot().canUndo;
}

bool KPdfHostDocument::canRedo() const
{
    return d->snapshot().canRedo;
}

QString KPdfHostDocument::undoText() const
{
    return d->snapshot().undoText;
}

QString KPdfHostDocument::redoText() const
{
    return d->snapshot().redoText;
}

bool KPdfHostDocument::undo(QString* error)
{
    return d->undo(error);
}

bool KPdfHostDocument::redo(QString* error)
{
    return d->redo(error);
}

bool KPdfHostDocument::isModified() const
{
    return d->snapshot().modified;
}

bool KPdfHostDocument::save(QString* error)
{
    return save(SaveOptions(), error);
}

bool KPdfHostDocument::saveAs(const QString& path, bool compact, QString* error)
{
    return saveAs(path, compact, SaveOptions(), error);
}

bool KPdfHostDocument::save(const SaveOptions& options, QString* error, SaveFailure* failure)
{
    return d->save(filePath(), false, false, options, error, failure);
}

bool KPdfHostDocument::saveAs(const QString& path, bool compact, const SaveOptions& options,
                              QString* error, SaveFailure* failure)
{
    return d->save(path, true, compact, options, error, failure);
}

bool KPdfHostDocument::saveIncrementalAs(const QString& path, const SaveOptions& options,
                                         QString* error, SaveFailure* failure)
{
    return d->save(path, false, false, options, error, failure);
}

HRESULT KPdfHostDocument::mergePages(const QStringList& files, int position,
                                     IKPagesOperaCallback* callback)
{
    return d->mergePages(files, position, callback);
}

HRESULT KPdfHostDocument::movePages(const QVector<int>& pages, int position,
                                    IKPagesOperaCallback* callback)
{
    return d->movePages(pages, position, callback);
}

HRESULT KPdfHostDocument::rotatePages(const QVector<int>& pages, int degrees,
                                      IKPagesOperaCallback* callback)
{
    return d->rotatePages(pages, degrees, callback);
}

HRESULT KPdfHostDocument::duplicatePages(const QVector<int>& pages, IKPagesOperaCallback* callback)
{
    return d->duplicatePages(pages, callback);
}

HRESULT KPdfHostDocument::copyPagesFrom(KPdfHostDocument* source, const QVector<int>& pages,
                                        int position, IKPagesOperaCallback* callback)
{
    return d->copyPagesFrom(source, pages, position, callback);
}

bool KPdfHostDocument::extractPages(const QVector<int>& pages, const QString& path, QString* error)
{
    return d->extractPages(pages, path, error);
}

QByteArray KPdfHostDocument::currentStateBytes(QString* error) const
{
    return d->currentStateBytes(error);
}

KPdfStateSnapshotPtr KPdfHostDocument::stateSnapshot(bool* busy, QString* error) const
{
    if (busy)
        *busy = false;
    if (KPdfStateSnapshotPtr ready = d->snapshot().state)
        return ready;
    // A page operation holds the document for long; the caller asks again later.
    std::unique_lock<std::mutex> lock(d->m_docMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (busy)
            *busy = true;
        return nullptr;
    }
    return d->lockedStateSnapshot(error);
}

QVector<double> KPdfHostDocument::blankPageScores() const
{
    return d->snapshot().blankScores;
}

QVector<int> KPdfHostDocument::blankPages() const
{
    return d->snapshot().blankPages;
}

KPdfDocumentNotifier* KPdfHostDocument::notifier() const
{
    return &d->m_notifier;
}

void KPdfHostDocument::setOperationUnitHookForTesting(std::function<void(int, int)> hook)
{
    std::lock_guard<std::mutex> lock(d->m_stateMutex);
    d->m_unitHook = std::move(hook);
}

void KPdfHostDocument::setHoldHookForTesting(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(d->m_stateMutex);
    d->m_holdHook = std::move(hook);
}
