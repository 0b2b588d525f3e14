// SPDX-License-Identifier: MIT
#include "kreversepagemgr.h"

#include "kpdfreversepagetask.h"
#include "usage/kusageevent.h"

#include "ikdocument.h"
#include "klitecontentdlg.h"

namespace {
// Runs one reversal from question to report and blocks its caller throughout. askAndReverse shows
// the dialog and, when it is confirmed, calls runReverse, which starts the task and waits in the
// progress session. The task's signals lead to onReverseProgress and onReverseFinished, and the
// latter closes and ends the session. The steps share m_host, which is cleared only after the wait
// because the finish handler still reads the document through it.
const QString kFuncName = QStringLiteral("reversepage");
} // namespace

KReversePageMgr::KReversePageMgr() = default;

KReversePageMgr::~KReversePageMgr()
{
    // The task is a Qt child, deleted only in QObject's destructor, after this class's own members
    // are gone. Waiting here ends its run while they still exist.
    if (m_task)
        m_task->cancelAndWait();
}

HRESULT KReversePageMgr::QueryInterface(const KIID&, void** object)
{
    // The output is nulled for every interface id, so a caller that ignores the status does not
    // read a stale pointer.
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

void KReversePageMgr::askAndReverse()
{
    IKDocument* document = m_host.document();
    if (!document)
        return;

    auto* dialog = new KLiteContentDlg(m_host.mainWindow(), 0);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmDialog = dialog;
    dialog->setTitle(tr("reverse page"));
    dialog->setContent(tr("current document's page count is %1, are you sure to reverse all pages?")
                           .arg(document->GetPageCount()));
    dialog->show();
    postUsageEventWithUserType(QStringLiteral("pdf_dialog_pop"),
                               {{QStringLiteral("funcname"), kFuncName},
                                {QStringLiteral("dialogname"), QStringLiteral("panel")}});
    const int result = dialog->exec();

    QString button;
    switch (result) {
    case 1:
        button = QStringLiteral("confirm");
        // This waits for the reversal, so the click event below is posted after the result event.
        runReverse();
        break;
    case 2:
        button = QStringLiteral("close");
        break;
    case 0:
        button = QStringLiteral("cancel");
        break;
    default:
        break;
    }
    postUsageEventWithUserType(QStringLiteral("pdf_dialog_click"),
                               {{QStringLiteral("funcname"), kFuncName},
                                {QStringLiteral("dialogname"), QStringLiteral("panel")},
                                {QStringLiteral("button"), button}});

    // The command is over, and its task has ended: keep nothing of the host past it.
    if (m_task)
        m_task->releaseHost();
    m_host = KHostAccess();
}

void KReversePageMgr::runReverse()
{
    if (m_progress.create(m_host, this)) {
        const QString text = tr("reverse page processing...");
        m_progress.setTexts(text, text);
        m_progress.setRange(0, 100);
        m_progress.setPrepareFlag(1);
    }

    if (!m_task) {
        m_task = new KPdfReversePageTask(this);
        connect(m_task, &KPdfReversePageTask::sigUpdateProgress, this,
                &KReversePageMgr::onReverseProgress, Qt::UniqueConnection);
        connect(m_task, &KPdfReversePageTask::sigReversePageFinished, this,
                &KReversePageMgr::onReverseFinished, Qt::UniqueConnection);
    }
    // Nothing was started, so no finish signal will come; returning before begin avoids waiting
    // for one.
    if (!m_task->start(m_host))
        return;
    // Even a very short task cannot overtake this line: it signals from a pool worker, so Qt
    // queues the signals until this thread processes events again.
    m_progress.begin();
    m_startTime = QDateTime::currentDateTime();

    m_progress.showModal();
    // The progress dialog closes itself at a cancel, before the original order is back; the
    // command ends only when the task has.
    m_progress.waitForEnd();
}

void KReversePageMgr::onReverseProgress(int current, int total)
{
    m_progress.setProgress(current, total);
}

void KReversePageMgr::onReverseFinished()
{
    // After a cancelled run the task clears its cancel state for the restore and sets it again
    // before signalling, so this still reads true. The elapsed time therefore includes putting the
    // order back.
    const bool cancelled = m_task->isCanceled();
    const qint64 elapsed = m_startTime.msecsTo(QDateTime::currentDateTime());

    if (IKDocument* document = m_host.document()) {
        // A reversal the document refused is a failure, not a success.
        const bool failed = cancelled || kFailed(m_task->hostStatus());
        postUsageEventWithUserType(
            QStringLiteral("pdf_func_result"),
            {{QStringLiteral("funcname"), kFuncName},
             {QStringLiteral("result"),
              failed ? QStringLiteral("fail") : QStringLiteral("success")},
             {QStringLiteral("failreason"), cancelled ? QStringLiteral("user cancel") : QString()},
             {QStringLiteral("button1"), QString::number(m_task->lastCurrent())},
             {QStringLiteral("button2"), QString::number(document->GetPageCount())},
             {QStringLiteral("button3"), QString::number(elapsed)}});
    }
    m_progress.close();
    m_progress.end();
}

std::int32_t KReversePageMgr::cancel()
{
    // Only requests the stop and returns without waiting; the session ends later, in
    // onReverseFinished.
    if (m_task)
        m_task->cancel();
    return 0;
}
