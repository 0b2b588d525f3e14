// SPDX-License-Identifier: MIT
#include "kpageoperationcheck.h"

#include "khostaccess.h"
#include "kpdfappsettings.h"
#include "ui/krostringsmapimpl.h"

#include "ikapplication.h"
#include "ikdocument.h"
#include "ikpdfview.h"
#include "ishelldialog.h"
#include "kcachedtr.h"
#include "kcomptr.h"
#include "kfeatureconfig.h"
#include "ktriggerroutinesinfosender.h"
#include "securitydocumentspace.h"

#include <QFile>
#include <QMutex>

#include <map>
#include <mutex>

#include <unistd.h>

namespace {

// Decides whether a page operation may start and whether the process still has memory to spare.
// The operation check runs in a fixed order (blocking state, edit action, unsaved content, editing
// tools, pending state, permissions, busy state); the first refusal ends it, and steps already
// taken are not undone. Unsaved content is either saved, which still stops the command, or given
// up by the user. The memory check stands apart: it compares a measurement with a cached
// threshold, and one mutex guards both that cache and the replaceable reader.
constexpr int kAssemblePermission = 1024;
constexpr std::int32_t kEditSessionKind = 3;
constexpr std::int32_t kSelectionToolType = 9472;

// The texts are only marked for translation here and are translated when the dialog is built, so
// these static tables do not depend on which language is loaded at first use.
struct ConfirmTexts
{
    const char* tips;
    const char* okTips;
    const char* noTips;
    const char* shownTrace; // null: no trace
    const char* saveTrace;
    const char* continueTrace;
};

const ConfirmTexts* confirmTexts(KPageOperationKind kind)
{
    static const ConfirmTexts deleteTexts{
        QT_TRANSLATE_NOOP(
            "pdf_pdfcore",
            "The contents of the current editor have not been saved, and the deletion "
            "of the page will result in the loss of the edited content."),
        QT_TRANSLATE_NOOP("pdf_pdfcore", "Save"),
        QT_TRANSLATE_NOOP("pdf_pdfcore", "Continue to delete"),
        "Edit|Delpage_ComfirmWin",
        "Edit|Delpage_ComfirmWin|Save",
        "Edit|Delpage_ComfirmWin|Comfirm"};
    static const ConfirmTexts insertTexts{
        QT_TRANSLATE_NOOP(
            "pdf_pdfcore",
            "The text of the current editor has not been saved yet. Inserting the page "
            "will cause the edited content to be lost."),
        QT_TRANSLATE_NOOP("pdf_pdfcore", "Save"),
        QT_TRANSLATE_NOOP("pdf_pdfcore", "Continue to insert"),
        "Edit|Insertpage_ComfirmWin",
        "Edit|Insertpage_ComfirmWin|Save",
        "Edit|Insertpage_ComfirmWin|Comfirm"};
    static const ConfirmTexts reverseTexts{
        QT_TRANSLATE_NOOP("pdf_pdfcore",
                          "The text of the current editor has not been saved yet. Reverse the page "
                          "will cause the edited content to be lost."),
        QT_TRANSLATE_NOOP("pdf_pdfcore", "Save"),
        QT_TRANSLATE_NOOP("pdf_pdfcore", "Continue to reverse"),
        nullptr,
        nullptr,
        nullptr};
    switch (kind) {
    case KPageOperationDelete:
        return &deleteTexts;
    case KPageOperationInsert:
        return &insertTexts;
    case KPageOperationReverse:
        return &reverseTexts;
    }
    // A number outside the handled kinds gets no texts, and confirmUnsavedEditorContent then
    // refuses the operation.
    return nullptr;
}

void sendTrace(const char* key)
{
    if (key)
        KTriggerRoutinesInfoSender::sendRoutinesInfo(QString::fromLatin1(key));
}

std::mutex g_memoryLock;
std::optional<std::uint64_t> g_threshold;
std::function<std::optional<std::uint64_t>()> g_memoryReader;

std::uint64_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 when it cannot tell; the fallback is 1.5 GiB (1610612736 bytes).
    if (pages <= 0 || pageSize <= 0)
        return 0x60000000ull;
    // Both factors are widened before the multiplication, since the product may not fit a 32-bit
    // long: 4194304 pages of 4096 bytes give 17179869184.
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

} // namespace

bool checkPageOperationAllowed(IKApplication* app, KPageOperationKind kind)
{
    return checkPageOperationAllowed(KHostAccess::of(app), kind);
}

bool checkPageOperationAllowed(const KHostAccess& host, KPageOperationKind kind)
{
    IKDocument* document = host.document();
    if (!host.application() || !document)
        return false;
    if (document->IsBlocking() != 0)
        return false;

    KComPtr<IKEditAction> editAction;
    if (kFailed(document->GetEditAction(editAction.put())) || !editAction)
        return false;
    // An edit action that will not finish stops the operation before the user is asked anything.
    if (!editAction->FinishEditAction(true, 0, 0))
        return false;

    // This must come before the editing tools are left: with unsaved content but no active editor
    // the question is refused rather than asked.
    if (!confirmUnsavedEditorContent(host, kind))
        return false;

    KComPtr<IKEditor> editor;
    // Having no active editor is no obstacle; there are simply no tools to leave. A view without
    // IKView leaves the controller null, which leaveEditingTools accepts by doing nothing.
    if (kSucceeded(document->GetActiveEditor(editor.put())) && editor) {
        KComPtr<IUnknown> viewObject;
        document->GetView(viewObject.put());
        KComPtr<IKToolController> controller;
        if (KComPtr<IKView> view = viewObject.query<IKView>())
            view->GetToolController(controller.put());
        leaveEditingTools(controller.get(), document, false);
    }

    KComPtr<IKPendingState> pending;
    if (kSucceeded(document->GetPendingState(pending.put())) && pending)
        pending->Reset(0);

    const bool localRights = document->GetLocalRightsMode() == 0;
    if (!checkDocumentPermission(document, kAssemblePermission, localRights))
        return false;

    // The state is read last because the dialog and the tool change above may have taken time or
    // altered it.
    return document->GetState() != KDocStateBusy;
}

// Passes without a question when nothing is unsaved, when the document is unmodified, or when it
// is still unmodified after pending input was flushed. Otherwise the dialog decides: No goes on,
// Yes saves but stops this command, and any other result, such as a closed window, stops it too.
bool confirmUnsavedEditorContent(const KHostAccess& host, KPageOperationKind kind)
{
    IKDocument* document = host.document();
    if (!host.application() || !document)
        return false;
    if (document->HasUnsavedContent() == 0)
        return true;
    KComPtr<IKEditor> editor;
    if (kFailed(document->GetActiveEditor(editor.put())) || !editor)
        return false;
    if (!document->IsModified())
        return true;
    // Input not yet delivered to the document could change the answer, so it is flushed first and
    // the modified state is asked for again.
    if (document->HasPendingInput()) {
        document->FlushPendingInput();
        if (!document->IsModifiedAfterInput())
            return true;
    }

    const ConfirmTexts* texts = confirmTexts(kind);
    if (!texts)
        return false;
    sendTrace(texts->shownTrace);
    KROStringsMapImpl params;
    params.setValue(QStringLiteral("ShowNo"), QStringLiteral("true"));
    params.setValue(QStringLiteral("Tips"), kCachedTr("pdf_pdfcore", texts->tips));
    params.setValue(QStringLiteral("OKTips"), kCachedTr("pdf_pdfcore", texts->okTips));
    params.setValue(QStringLiteral("NoTips"), kCachedTr("pdf_pdfcore", texts->noTips));

    std::int32_t result = 0;
    // If the dialog cannot be shown the user has agreed to nothing, so the content is kept and the
    // operation stops.
    if (!host.showShellDialog(KDlgHostMessage, &params, &result))
        return false;
    if (result == KDlgResultYes) {
        sendTrace(texts->saveTrace);
        saveEditorContent(host);
        // The user starts the command again once the content is saved.
        return false;
    }
    if (result == KDlgResultNo) {
        sendTrace(texts->continueTrace);
        // Only reversing discards the editor's content explicitly; the other kinds go on without
        // touching it here.
        if (kind == KPageOperationReverse)
            editor->DiscardContent();
        return true;
    }
    return false;
}

bool saveEditorContent(const KHostAccess& host)
{
    if (!host.application())
        return false;
    // The session itself is not used further; its presence is a precondition for both ways of
    // committing below.
    KComPtr<IKPdfEditSession> session =
        host.editSession(kEditSessionKind).query<IKPdfEditSession>();
    IKDocument* document = host.document();
    if (!session || !document)
        return false;

    KComPtr<IKEditState> editState;
    // With the feature off, success is judged by the document: nothing unsaved counts as done, and
    // after the commit the unsaved flag must have been cleared. With it on, the commit's own
    // return value is the answer.
    if (!KFeatureConfig::boolValue(QStringLiteral("CommercialCategory"),
                                   QStringLiteral("isXaVersion"))) {
        if (document->HasUnsavedContent() == 0)
            return true;
        if (document->GetState() == KDocStateBusy)
            return false;
        editState = host.editState();
        if (!editState)
            return false;
        editState->Commit(1);
        return document->HasUnsavedContent() == 0;
    }
    editState = host.editState();
    KComPtr<IKPdfEditContext> context = editState.query<IKPdfEditContext>();
    if (!context)
        return false;
    QMap<QString, QVariant> out;
    return context->Commit(1, -1, &out) != 0;
}

// Leaves the tools only when there is a view and an active editor. Outside the editing modes the
// editor is asked first and can keep the tools as they are.
void leaveEditingTools(IKToolController* controller, IKDocument* document, bool keepSelection)
{
    if (!controller || !document)
        return;
    KComPtr<IUnknown> view;
    KComPtr<IKEditor> editor;
    if (kFailed(document->GetView(view.put())) || !view)
        return;
    if (kFailed(document->GetActiveEditor(editor.put())) || !editor)
        return;
    const std::int32_t mode = document->GetToolMode();
    // Modes 1 and 4 to 7 count as editing and skip MayLeave: mode 5 leaves at once, while mode 2
    // leaves only if the editor agrees.
    const bool editingMode = mode == 1 || (mode >= 4 && mode <= 7);
    if (!editingMode && !editor->MayLeave())
        return;

    controller->LeaveEditingTools(keepSelection);
    KComPtr<IKToolObject> current;
    // Leaving can still end with the selection tool as the current object; the controller is then
    // reset as well.
    if (kSucceeded(controller->GetCurrentObject(current.put())) && current &&
        current->GetType() == kSelectionToolType)
        controller->Reset(1, 0);
}

// The lookup takes one bit, not a mask: 1024 gives 8, as 512 does, while 12 (4 and 8 together) is
// not in the table and gives 0.
int permissionOperationCode(int permissionBit)
{
    static const std::map<int, int> codes{{4, 3},    {8, 1},   {16, 2},   {32, 7},
                                          {256, 10}, {512, 8}, {1024, 8}, {2048, 3}};
    auto it = codes.find(permissionBit);
    return it == codes.end() ? 0 : it->second;
}

// Each gate can only refuse: first the outward-document or rights-object test, chosen by
// localRights, then the operation code, the guard and finally the permission flags. A rights
// object or guard that cannot be obtained is passed over.
bool checkDocumentPermission(IKDocument* document, int permissionBit, bool localRights)
{
    if (!document)
        return false;
    if (localRights) {
        if (SecurityDocumentSpace::FireDocIsOutwardDoc(document))
            return false;
    } else {
        KComPtr<IKRightsObject> rights;
        if (kSucceeded(document->GetRightsObject(rights.put())) && rights &&
            rights->IsRestricted() != 0)
            return false;
    }
    if (!SecurityDocumentSpace::FirePdfOperationEnableWithLocalRights(
            document, permissionOperationCode(permissionBit), localRights))
        return false;

    // The caller's localRights is not enough by itself; the document's mode must also be 0 at this
    // moment.
    const bool effectiveLocal = localRights && document->GetLocalRightsMode() == 0;
    KComPtr<IKPermissionGuard> guard;
    if (kSucceeded(document->GetPermissionGuard(guard.put())) && guard &&
        guard->IsGuarded(effectiveLocal) != 0)
        return false;

    // For bit 1024, flags of 1028 permit the operation and flags of 4 do not. Without effective
    // local rights that is final; with them, a missing bit still passes when the document's
    // enforcement value is 0.
    const bool permitted = (document->GetPermissionFlags() & std::uint32_t(permissionBit)) != 0;
    if (!effectiveLocal || permitted)
        return permitted;
    return document->GetPermissionEnforcement() == 0;
}

std::uint64_t processMemoryThreshold()
{
    std::lock_guard<std::mutex> lock(g_memoryLock);
    if (!g_threshold) {
        const QVariant stored = KPdfAppSettings().value(QStringLiteral("pdfmemorythreshold"));
        if (stored.isValid())
            g_threshold = stored.toULongLong();
        else
            g_threshold = sizeof(void*) == 8 ? physicalMemory() : 0x60000000ull;
    }
    return *g_threshold;
}

std::optional<std::uint64_t> committedPrivateMemory()
{
    {
        std::lock_guard<std::mutex> lock(g_memoryLock);
        // The reader runs with the lock held, and std::mutex is not recursive: it must not call
        // processMemoryThreshold or either of the testing setters.
        if (g_memoryReader)
            return g_memoryReader();
    }
    // Private writable memory the kernel has promised the process (data, heap, anonymous
    // mappings and stacks), whether touched yet or not: what a commit charge counts.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    std::uint64_t kib = 0;
    bool found = false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmData:") || line.startsWith("VmStk:")) {
            // simplified() collapses the padding, so the number is always the second part. VmData
            // of 204800 kB and VmStk of 136 kB add up to 204936, returned as 209854464 bytes.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2) {
                kib += parts.at(1).toULongLong();
                found = true;
            }
        }
    }
    // Finding neither line means "unknown", not zero bytes.
    if (!found)
        return std::nullopt;
    return kib * 1024;
}

void setCommittedMemoryReaderForTesting(std::function<std::optional<std::uint64_t>()> reader)
{
    std::lock_guard<std::mutex> lock(g_memoryLock);
    g_memoryReader = std::move(reader);
}

void resetProcessMemoryThresholdForTesting()
{
    std::lock_guard<std::mutex> lock(g_memoryLock);
    g_threshold.reset();
}

bool checkProcessMemory(const QString& tips, const QString& okText)
{
    return checkProcessMemory(KHostAccess::current(), tips, okText);
}

bool checkProcessMemory(const KHostAccess& host, const QString& tips, const QString& okText)
{
    const std::uint64_t threshold = processMemoryThreshold();
    const std::optional<std::uint64_t> committed = committedPrivateMemory();
    // A failed measurement does not block the user, and usage exactly at the threshold still
    // passes.
    if (!committed || *committed <= threshold)
        return true;

    if (!host.hasDialogManager())
        return false;
    KROStringsMapImpl params;
    params.setValue(QStringLiteral("Tips"), tips);
    params.setValue(QStringLiteral("OKTips"), okText);
    KComPtr<IShellDialog> dialog = host.createShellDialog(KDlgHostMessage, &params);
    if (!dialog)
        return true;
    std::int32_t result = 0;
    dialog->ShowModal(&result);
    // The window only informs: whatever button closes it, the answer stays false.
    return false;
}
