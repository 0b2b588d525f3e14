// SPDX-License-Identifier: MIT
#include "kpdfdelemptypagesmgr.h"

#include "operations/delete/kxpdfdeletepagestask.h"
#include "ui/krostringsmapimpl.h"
#include "usage/kusageevent.h"

#include "ikdocument.h"
#include "ishelldialog.h"
#include "kcachedtr.h"

#include <QMetaType>

#include <algorithm>

namespace {
// Deletes a given list of blank pages and reports how it went. deletePages needs the host set
// beforehand; it has runDeletion build the request, start the task and wait, while the task's
// signals record the outcome in flags and finishRun sends the usage event and ends the progress
// dialog. Once the wait is over, deletePages reads those flags, tells the user about an incomplete
// result, and drops the task and the host.
const QString kFuncName = QStringLiteral("deleteblankpage");
} // namespace

KPdfDelEmptyPagesmgr::KPdfDelEmptyPagesmgr(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QVector<int>>("QVector<int>");
}

KPdfDelEmptyPagesmgr::~KPdfDelEmptyPagesmgr()
{
    m_task.reset();
    m_progress.end();
}

// Offers no interfaces; the out pointer is still cleared so that a caller never reads a stale
// value.
HRESULT KPdfDelEmptyPagesmgr::QueryInterface(const KIID&, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

// Counts distinct valid pages, so duplicates and numbers out of range cannot distort the answer.
// With 3 pages, the list 0, 1, 1, 2, 7 reduces to 0, 1, 2 and names them all; 0, 1, 1 reduces to
// two and does not.
bool KPdfDelEmptyPagesmgr::namesEveryPage(const QVector<int>& pages, int pageCount)
{
    if (pageCount < 1)
        return false;
    std::vector<int> distinct;
    for (int page : pages)
        if (page >= 0 && page < pageCount)
            distinct.push_back(page);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    return int(distinct.size()) == pageCount;
}

void KPdfDelEmptyPagesmgr::deletePages(const QVector<int>& pages)
{
    // The wait inside runDeletion can let other calls in; a second deletion must not replace the
    // task and request of the one under way.
    if (m_deleting)
        return;
    m_deleting = true;
    IKDocument* document = m_host.document();
    const int before = document ? document->GetPageCount() : 0;
    const bool ran = runDeletion(pages);
    m_deleting = false;
    if (ran && !m_succeeded) {
        const int after = document ? document->GetPageCount() : before;
        // The number reported comes from the document, not from the request: 10 pages before and 7
        // after mean 3 deleted. The clamp keeps it from going negative if pages were added
        // meanwhile.
        const int deleted = std::max(0, before - after);
        if (m_cancelled)
            showMessage(tr("The deletion was cancelled: %1 of the %2 blank pages were deleted.")
                            .arg(deleted)
                            .arg(m_pages.size()));
        else if (deleted > 0)
            showMessage(tr("The blank pages could not all be deleted: %1 of %2 were deleted.")
                            .arg(deleted)
                            .arg(m_pages.size()));
        else
            showMessage(tr("The blank pages could not be deleted."));
    }
    // The deletion has ended: its task and its hold on the document go now.
    m_task.reset();
    m_host = KHostAccess();
}

// True when a deletion was started and has ended.
bool KPdfDelEmptyPagesmgr::runDeletion(const QVector<int>& pages)
{
    // The flags are cleared before the first early return, because deletePages reads them
    // afterwards and must not see the previous run's outcome.
    m_done = false;
    m_cancelled = false;
    m_succeeded = false;
    KComPtr<IKPdfDocument> document = m_host.pdfDocument();
    if (!document)
        return false;

    m_pages = pages;
    m_request = KPdfPagesOperaParam();
    // A document must keep a page, so a list naming all of them is refused as a whole, with a
    // message, before anything is prepared or started.
    if (namesEveryPage(pages, document->GetPageCount())) {
        KROStringsMapImpl params;
        params.setValue(QStringLiteral("Tips"),
                        kCachedTr("pdf_pdfcore",
                                  "can not delete all pages.Must keep at least one page.",
                                  "_Pdf_Waring_Delete_Page_Cannot_Del_AllPages", -1));
        m_host.showShellDialog(KDlgHostMessage, &params);
        return false;
    }
    if (pages.isEmpty())
        return false;
    // Always the list form: a host that honours the form must delete these pages, not the
    // user's selection.
    m_request.kind = KPdfOperaDeleteBlankPages;
    m_request.range.isList = true;
    // The range ends have no meaning in list form; -1 marks them as not set.
    m_request.range.first = -1;
    m_request.range.last = -1;
    m_request.range.pages.assign(pages.begin(), pages.end());

    document->PreparePageOperation();
    KComPtr<IKDocAction> preparer;
    if (kSucceeded(document->GetPageOperationPreparer(preparer.put())) && preparer)
        preparer->Invoke();

    if (m_progress.create(m_host, this)) {
        const QString text = tr("empty page delecting..");
        m_progress.setTexts(text, text);
        m_progress.setRange(0, 100);
        m_progress.setPrepareFlag(1);
    }

    m_task = std::make_unique<KxPdfDeletePagesTask>();
    // Connected before the start, so that a signal sent during start() is not lost.
    connect(m_task.get(), &KxPdfDeletePagesTask::onDeletePageDone, this,
            &KPdfDelEmptyPagesmgr::onDelectPageDone);
    connect(m_task.get(), &KxPdfDeletePagesTask::deleteProgressUpdate, this,
            &KPdfDelEmptyPagesmgr::deleProgressUpdate);
    connect(m_task.get(), &KxPdfDeletePagesTask::onCancled, this,
            &KPdfDelEmptyPagesmgr::onDeleteCancles);
    m_task->setDocument(m_host);
    m_startTime = QDateTime::currentDateTime();
    if (!m_task->start(m_request))
        return false;
    m_progress.begin();
    m_progress.showAfter(KProgressSession::DelayedShowMs);
    // No input reaches the window until the deletion has ended.
    m_progress.waitForEnd();
    return true;
}

void KPdfDelEmptyPagesmgr::showProgressDialog()
{
    // A successful run may be over before this is called; opening a modal dialog then would leave
    // it with no work to close it.
    if (m_done || !m_progress.hasDialog())
        return;
    m_progress.showModal();
    m_progress.close();
}

void KPdfDelEmptyPagesmgr::onProgressUpdate(int value)
{
    m_progress.setValue(value);
    m_progress.setMessage(tr("empty page delecting.."));
}

void KPdfDelEmptyPagesmgr::deleProgressUpdate(int value)
{
    onProgressUpdate(value);
}

// Failure leaves m_done unset but still goes through finishRun, so the progress dialog closes
// either way.
void KPdfDelEmptyPagesmgr::onDelectPageDone(bool ok)
{
    m_succeeded = ok;
    if (ok)
        m_done = true;
    finishRun(ok ? QStringLiteral("success") : QStringLiteral("fail"), QString());
}

void KPdfDelEmptyPagesmgr::onDeleteCancles()
{
    m_cancelled = true;
    // Usage events have no separate result for a cancelled run: it counts as a failure, told apart
    // by the reason.
    finishRun(QStringLiteral("fail"), QStringLiteral("user cancel"));
}

void KPdfDelEmptyPagesmgr::finishRun(const QString& result, const QString& failReason)
{
    // button1 carries the number of pages requested, not deleted, and button2 the milliseconds
    // since the start: 2.5 seconds give "2500".
    QHash<QString, QString> fields{{QStringLiteral("funcname"), kFuncName},
                                   {QStringLiteral("result"), result},
                                   {QStringLiteral("button1"), QString::number(m_pages.size())},
                                   {QStringLiteral("button2"), QString::number(m_startTime.msecsTo(
                                                                   QDateTime::currentDateTime()))}};
    if (!failReason.isEmpty())
        fields.insert(QStringLiteral("failreason"), failReason);
    postUsageEventWithUserType(QStringLiteral("pdf_func_result"), fields);
    // The work has ended, whatever its outcome: the progress dialog goes with it.
    m_progress.stopDelayedShow();
    if (m_progress.isVisible())
        m_progress.close();
    m_progress.end();
}

std::int32_t KPdfDelEmptyPagesmgr::cancel()
{
    if (m_task && m_task->isRunning()) {
        // Set before the task is told, so that the flag already holds if the task ends during the
        // call.
        m_cancelled = true;
        m_task->cancelTask();
    }
    // Closing the dialog is independent of the task, so it also happens when nothing is running.
    if (m_progress.isVisible())
        m_progress.close();
    return 0;
}

void KPdfDelEmptyPagesmgr::showMessage(const QString& text)
{
    KROStringsMapImpl params;
    params.setValue(QStringLiteral("Tips"), text);
    m_host.showShellDialog(KDlgHostMessage, &params);
}
