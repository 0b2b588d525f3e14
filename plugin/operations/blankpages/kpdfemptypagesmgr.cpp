// SPDX-License-Identifier: MIT
#include "kpdfemptypagesmgr.h"

#include "kpdfdelemptypagesmgr.h"
#include "kpdfdetectemptypagestask.h"
#include "ui/krostringsmapimpl.h"
#include "usage/kusageevent.h"

#include "ikdocument.h"
#include "ishelldialog.h"
#include "kdrawhelper.h"
#include "klitecontentdlg.h"
#include "kxstyledialog.h"

#include <QMetaType>
#include <QPushButton>

namespace {
// Drives one blank-page command from search to deletion on the GUI thread. startDetect posts the
// task and then waits in the progress session while events keep running; the task's end signal
// arrives through those events, stores the outcome and ends the session. Control then returns to
// runDetection, which stays silent after a cancel, shows a failure, or opens the result dialogs.
// Accepting the confirmation deletes the pages while its exec is still on the stack. m_busy spans
// all of this, and endRun clears it and drops the host access.
const QString kFuncName = QStringLiteral("deleteblankpage");

void postEvent(const QString& name, QHash<QString, QString> fields)
{
    // The hash is passed by value, so the caller's copy stays as it was; a "funcname" already in
    // it is replaced.
    fields.insert(QStringLiteral("funcname"), kFuncName);
    postUsageEventWithUserType(name, fields);
}
} // namespace

KPdfEmptyPagesmgr::KPdfEmptyPagesmgr(QWidget* mainWindow)
    : QObject(mainWindow), m_task(new KPdfDetectEmptyPagesTask(this)), m_mainWindow(mainWindow)
{
    // The task emits from a pool worker, so these connections are queued, and Qt can queue only
    // argument types it has registered.
    qRegisterMetaType<QVector<int>>("QVector<int>");
    connect(m_task, &KPdfDetectEmptyPagesTask::onDetectPageDone, this,
            &KPdfEmptyPagesmgr::onDetectPageDone);
    connect(m_task, &KPdfDetectEmptyPagesTask::detectProgressUpdate, this,
            &KPdfEmptyPagesmgr::detectProgressUpdate);
    connect(m_task, &KPdfDetectEmptyPagesTask::onCancled, this,
            &KPdfEmptyPagesmgr::onDeleteCancles);
}

KPdfEmptyPagesmgr::~KPdfEmptyPagesmgr()
{
    // The task goes before the progress dialog that could still call cancel().
    m_task->cancelAndWait();
    m_progress.end();
}

HRESULT KPdfEmptyPagesmgr::QueryInterface(const KIID&, void** object)
{
    // No interface is handed out, and the out pointer is cleared so a caller cannot go on with a
    // stale one.
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

void KPdfEmptyPagesmgr::setPosition(const QString& position)
{
    m_position = position;
}

void KPdfEmptyPagesmgr::startDetect()
{
    // Events still run during a command, so a second one can arrive here before the first has
    // returned.
    if (m_busy)
        return;
    m_busy = true;
    runDetection();
    endRun();
}

void KPdfEmptyPagesmgr::runDetection()
{
    // These flags describe a single run. A cancel left over from the last one would make this run
    // end without showing its result.
    m_done = false;
    m_cancelled = false;
    m_resultOk = false;
    if (!m_host.pdfDocument())
        return;
    // The previous run has signalled its end and is only leaving the pool: never a wait for a
    // host call (a detection of this manager still in progress keeps m_busy set).
    if (m_task->isRunning() && !m_task->cancelAndWait(5000))
        return;

    // Without a dialog only the texts and range are skipped; the detection itself still runs.
    if (m_progress.create(m_host, this)) {
        const QString text = tr("empty page detecting..");
        m_progress.setTexts(text, text);
        m_progress.setRange(0, 100);
        m_progress.setPrepareFlag(1);
    }
    m_task->setDocument(m_host);
    m_startTime = QDateTime::currentDateTime();
    // A refused start sends no end signal, so waiting after it would have nothing to wait for.
    if (!m_task->start())
        return;
    // Setting this after start is early enough: the end signal is queued to this thread and
    // onDetectPageDone cannot run until events are processed.
    m_detecting = true;
    m_progress.begin();
    m_progress.showAfter(KProgressSession::DelayedShowMs, [this] {
        postEvent(QStringLiteral("pdf_dialog_pop"),
                  {{QStringLiteral("dialogname"), QStringLiteral("loading")}});
    });
    // Events go on (the task's signals among them), the user's input to the window does not.
    m_progress.waitForEnd();
    m_detecting = false;

    // Checked before the outcome, so a cancelled run shows neither a failure message nor the
    // pages, even when the search finished first.
    if (m_cancelled)
        return;
    if (!m_resultOk) {
        showFailure(tr("The blank pages could not be detected."));
        return;
    }
    showResultDialogs(m_pages);
}

void KPdfEmptyPagesmgr::showProgressDialog()
{
    // m_done is set by a successful end, so a late call does not open a progress dialog over the
    // results.
    if (m_done || !m_progress.hasDialog())
        return;
    postEvent(QStringLiteral("pdf_dialog_pop"),
              {{QStringLiteral("dialogname"), QStringLiteral("loading")}});
    m_progress.showModal();
    m_progress.close();
}

void KPdfEmptyPagesmgr::onProgressUpdate(int value)
{
    m_progress.setValue(value);
    m_progress.setMessage(tr("empty page detecting.."));
}

// The total is dropped because the task reports percent of 100, which matches the range set in
// runDetection: a report of (40, 100) puts the bar at 40.
void KPdfEmptyPagesmgr::detectProgressUpdate(int current, int)
{
    onProgressUpdate(current);
}

void KPdfEmptyPagesmgr::onDetectPageDone(bool ok, const QVector<int>& pages)
{
    // An end that arrives when runDetection is not waiting for one must not overwrite the stored
    // pages or outcome.
    if (!m_detecting)
        return;
    const qint64 elapsed = m_startTime.msecsTo(QDateTime::currentDateTime());
    postEvent(QStringLiteral("pdf_func_result"),
              {{QStringLiteral("result"),
                ok ? QStringLiteral("detectimesuccess") : QStringLiteral("detectimefail")},
               {QStringLiteral("button1"), QString::number(elapsed)}});
    m_resultOk = ok;
    // A failed search leaves m_pages as it was; m_resultOk keeps runDetection from showing that
    // older list.
    if (ok) {
        m_done = true;
        m_pages = pages;
    }
    // The work has ended, whatever its outcome: the progress dialog goes with it.
    m_progress.stopDelayedShow();
    if (m_progress.isVisible())
        m_progress.close();
    m_progress.end();
}

void KPdfEmptyPagesmgr::onDeleteCancles()
{
    if (m_progress.isVisible())
        m_progress.close();
}

std::int32_t KPdfEmptyPagesmgr::cancel()
{
    // This only requests the stop. The run still ends through onDetectPageDone, and runDetection
    // then sees m_cancelled.
    if (m_detecting) {
        m_cancelled = true;
        m_task->cancelDetection();
    }
    if (m_progress.isVisible()) {
        m_progress.close();
        return 0;
    }
    return 1;
}

void KPdfEmptyPagesmgr::showDetectResult(const QVector<int>& pages)
{
    if (m_busy)
        return;
    m_busy = true;
    showResultDialogs(pages);
    endRun();
}

void KPdfEmptyPagesmgr::showResultDialogs(const QVector<int>& pages)
{
    // After a detection, pages is m_pages itself and the assignment changes nothing; from
    // showDetectResult it stores the caller's list for onDeleEmptyPages.
    if (!pages.isEmpty())
        m_pages = pages;
    if (pages.size() < 1)
        showNoBlankDialog();
    else
        showConfirmDialog(pages.size());
}

void KPdfEmptyPagesmgr::showNoBlankDialog()
{
    // The dialog deletes itself on close, which clears the QPointer, so a later run builds a new
    // one here.
    if (!m_noBlankDialog) {
        auto* dialog = new KLiteContentDlg(m_mainWindow, 0);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setTitleIcon(KDrawHelper::loadIcon(QStringLiteral("deletepagetip")));
        dialog->setTitle(tr("hint"));
        dialog->setContent(tr("There is no blank page in the current document"));
        dialog->setButtonText(KLiteContentDlg::ActionButton, tr("ok"));
        dialog->setButtonVisible(KLiteContentDlg::CancelButton, false);
        dialog->setTitleHitTest(true);
        m_noBlankDialog = dialog;
    }
    postEvent(QStringLiteral("pdf_dialog_pop"),
              {{QStringLiteral("dialogname"), QStringLiteral("noblankpage")}});
    m_noBlankDialog->exec();
}

void KPdfEmptyPagesmgr::showConfirmDialog(int count)
{
    if (!m_confirmDialog) {
        auto* dialog = new KLiteContentDlg(m_mainWindow, 0);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setTitle(tr("delete empty pages"));
        dialog->setButtonText(KLiteContentDlg::ActionButton, tr("delete now"));
        dialog->setButtonText(KLiteContentDlg::CancelButton, tr("cancel"));
        dialog->setButtonResult(KLiteContentDlg::CancelButton, 0);
        dialog->setButtonVisible(KLiteContentDlg::ActionButton, true);
        dialog->setButtonVisible(KLiteContentDlg::CancelButton, true);
        dialog->setTitleHitTest(true);
        // The close button gets its own result, so that the click event below can tell it from
        // cancel (0) and accept (1).
        dialog->setCloseButtonResult(2);
        // Connected only when the dialog is built, so reusing a living dialog does not start the
        // deletion twice.
        connect(dialog, &QDialog::accepted, this, &KPdfEmptyPagesmgr::onDeleEmptyPages);
        m_confirmDialog = dialog;
    }
    // A document closed meanwhile: nothing to ask about.
    if (!m_host.document() || !m_confirmDialog)
        return;
    postEvent(QStringLiteral("pdf_dialog_pop"),
              {{QStringLiteral("dialogname"), QStringLiteral("panel")}});
    KLiteContentDlg* dialog = m_confirmDialog;
    dialog->setVisible(true);
    if (QPushButton* button = dialog->getButton(KLiteContentDlg::ActionButton))
        button->setFixedSize(KxStyleDialog::dpiScaledSize(QSize(114, 32)));
    if (QPushButton* button = dialog->getButton(KLiteContentDlg::CancelButton))
        button->setFixedSize(KxStyleDialog::dpiScaledSize(QSize(72, 32)));
    // Set on each showing because a reused dialog would still carry the previous count; with 3
    // pages the text reads "currently 3 empty pages".
    dialog->setContent(
        tr("Are there currently %1 empty pages? Are you sure you want to delete them?").arg(count));
    // Accepting runs the deletion (onDeleEmptyPages) before exec returns.
    const int result = dialog->exec();

    QHash<QString, QString> fields{{QStringLiteral("dialogname"), QStringLiteral("panel")}};
    switch (result) {
    case 0:
        fields.insert(QStringLiteral("button"), QStringLiteral("cancel"));
        break;
    case 1:
        fields.insert(QStringLiteral("button"), QStringLiteral("delete"));
        break;
    case 2:
        fields.insert(QStringLiteral("button"), QStringLiteral("close"));
        break;
    // Another result still posts the click event, but without a "button" field.
    default:
        break;
    }
    postEvent(QStringLiteral("pdf_dialog_click"), fields);
}

void KPdfEmptyPagesmgr::showFailure(const QString& text)
{
    KROStringsMapImpl params;
    params.setValue(QStringLiteral("Tips"), text);
    m_host.showShellDialog(KDlgHostMessage, &params);
}

void KPdfEmptyPagesmgr::onDeleEmptyPages()
{
    // The deletion manager is made once and kept as a child, while the host access is set again
    // each time because endRun drops m_host.
    if (!m_deletion)
        m_deletion = new KPdfDelEmptyPagesmgr(this);
    m_deletion->setHost(m_host);
    // This returns only when the deletion has ended, so m_host and m_busy hold until then.
    m_deletion->deletePages(m_pages);
}

void KPdfEmptyPagesmgr::slotPromteResult(bool)
{
    // Does nothing until a confirmation has created the deletion manager; the bool argument is not
    // read.
    if (!m_deletion)
        return;
    m_deletion->setHost(m_host);
    m_deletion->deletePages(m_pages);
}

void KPdfEmptyPagesmgr::endRun()
{
    m_busy = false;
    // The run is over and its task has ended: keep nothing of the host past it.
    if (!m_task->isRunning())
        m_task->releaseHost();
    m_task->releaseDocument();
    m_host = KHostAccess();
}
