#include "kreversepagemgr.h"

#include "kpdfreversepagetask.h"
#include "usage/kusageevent.h"

#include "ikapplication.h"
#include "ikdocument.h"
#include "ikpdfprogresshost.h"
#include "ishelldialog.h"
#include "klitecontentdlg.h"
#include "kxapplication.h"

#include <QEventLoop>

namespace {
const QString kFuncName = QStringLiteral("reversepage");

KComPtr<IKDocument> activeDocument(IKApplication* app)
{
    KComPtr<IKDocument> document;
    if (app)
        app->GetActiveDocument(document.put());
    return document;
}

QWidget* activeWindow(IKApplication* app)
{
    KComPtr<IKMainWindow> window;
    if (app && kSucceeded(app->GetActiveMainWindow(window.put())) && window)
        return window->Widget();
    return nullptr;
}
} // namespace

KReversePageMgr::KReversePageMgr() = default;

KReversePageMgr::~KReversePageMgr()
{
    if (m_task)
        m_task->cancelAndWait();
}

HRESULT KReversePageMgr::QueryInterface(const KIID&, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

void KReversePageMgr::askAndReverse()
{
    IKApplication* app = KxApplication::coreApplication();
    KComPtr<IKDocument> document = activeDocument(app);
    if (!document)
        return;

    auto* dialog = new KLiteContentDlg(activeWindow(app), 0);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmDialog = dialog;
    dialog->setTitle(tr("reverse page"));
    dialog->setContent(tr("current document's page count is %1, are you sure to reverse all pages?")
                           .arg(document->GetPageCount()));
    dialog->show();
    postUsageEventWithUserType(QStringLiteral("pdf_dialog_pop"),
                               {{QStringLiteral("funcname"), kFuncName}, {QStringLiteral("dialogname"), QStringLiteral("panel")}});
    const int result = dialog->exec();

    QString button;
    switch (result) {
    case 1:
        button = QStringLiteral("confirm");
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
    postUsageEventWithUserType(QStringLiteral("pdf_dialog_click"), {{QStringLiteral("funcname"), kFuncName},
                                                                   {QStringLiteral("dialogname"), QStringLiteral("panel")},
                                                                   {QStringLiteral("button"), button}});
}

void KReversePageMgr::runReverse()
{
    IKApplication* app = KxApplication::coreApplication();
    if (!m_progressDialog && app) {
        KComPtr<IKDialogManager> manager;
        if (kSucceeded(app->GetDialogManager(manager.put())) && manager)
            manager->CreateShellDialog(KDlgHostProgress, nullptr, 0, 0, this, m_progressDialog.put());
    }
    if (KComPtr<IKPdfProgressHost> progress = m_progressDialog.query<IKPdfProgressHost>()) {
        const QString text = tr("reverse page processing...");
        progress->SetTitle(text);
        progress->SetMessage(text);
        progress->SetRange(0, 100);
        progress->SetPrepareFlag(1);
    }

    if (!m_task) {
        m_task = new KPdfReversePageTask(this);
        connect(m_task, &KPdfReversePageTask::sigUpdateProgress, this, &KReversePageMgr::onReverseProgress,
                Qt::UniqueConnection);
        connect(m_task, &KPdfReversePageTask::sigReversePageFinished, this, &KReversePageMgr::onReverseFinished,
                Qt::UniqueConnection);
    }
    m_finished = false;
    if (!m_task->start())
        return;
    m_startTime = QDateTime::currentDateTime();

    if (m_progressDialog) {
        std::int32_t result = 0;
        m_progressDialog->ShowModal(&result);
    }
    // The progress dialog closes itself at a cancel, before the original order is back; the
    // command ends only when the task has.
    if (!m_finished) {
        QEventLoop loop;
        m_waitLoop = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_waitLoop = nullptr;
    }
}

void KReversePageMgr::onReverseProgress(int current, int total)
{
    if (!m_progressDialog || total == 0)
        return;
    if (KComPtr<IKPdfProgressHost> progress = m_progressDialog.query<IKPdfProgressHost>())
        progress->SetValue(int(float(current) / float(total) * 100.0f), 0);
}

void KReversePageMgr::onReverseFinished()
{
    m_finished = true;
    const bool cancelled = m_task->isCanceled();
    const qint64 elapsed = m_startTime.msecsTo(QDateTime::currentDateTime());

    IKApplication* app = KxApplication::coreApplication();
    if (KComPtr<IKDocument> document = activeDocument(app)) {
        // A reversal the document refused is a failure, not a success.
        const bool failed = cancelled || kFailed(m_task->hostStatus());
        postUsageEventWithUserType(
            QStringLiteral("pdf_func_result"),
            {{QStringLiteral("funcname"), kFuncName},
             {QStringLiteral("result"), failed ? QStringLiteral("fail") : QStringLiteral("success")},
             {QStringLiteral("failreason"), cancelled ? QStringLiteral("user cancel") : QString()},
             {QStringLiteral("button1"), QString::number(m_task->lastCurrent())},
             {QStringLiteral("button2"), QString::number(document->GetPageCount())},
             {QStringLiteral("button3"), QString::number(elapsed)}});
    }
    if (m_progressDialog)
        m_progressDialog->Close();
    if (m_waitLoop)
        m_waitLoop->quit();
}

std::int32_t KReversePageMgr::cancel()
{
    if (m_task)
        m_task->cancel();
    return 0;
}
