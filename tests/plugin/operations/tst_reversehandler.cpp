#include "operations/reverse/kpdfreversepagetask.h"
#include "operations/reverse/kreversepagemgr.h"
#include "operations/reverse/kreversepagepageshandle.h"

#include "foliotest.h"
#include "kappcontext.h"
#include "khostapplication.h"
#include "khostdialogs.h"
#include "kmodaldialoghelper.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kxdialogmanager.h"

// The handler's own state: one manager at a time, the earlier one deleted by the next command.
class tst_ReverseHandler : public QObject
{
    Q_OBJECT
private slots:
    void secondCommandDeletesTheEarlierManager();
    void withoutADocumentNothingStarts();
};

void tst_ReverseHandler::secondCommandDeletesTheEarlierManager()
{
    registerHostDialogs();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("three.pdf"));
    QVERIFY(KPdfFixtures::writeNumberedPdf(path, 3, QSizeF(300, 300)));
    QString error;
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, &error);
    QVERIFY2(document, qPrintable(error));
    QWidget window;
    KComPtr<KxDialogManager> dialogs = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    dialogs->setParentWidget(&window);
    KComPtr<KHostApplication> app = KHostApplication::create();
    app->setDialogManager(dialogs.get());
    app->setDocument(document.get(), static_cast<IKPdfView*>(document->view()), document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(app.get());

    KReversePagePagesHandle handle;
    KAppContext context;
    context.setValue(QStringLiteral("index"), 12);
    {
        KModalDialogHelper confirm(QStringLiteral("KLiteContentDlg"), [](QWidget* d, KUiDriver& driver) {
            driver.click(d, QStringLiteral("liteButton0"));
        });
        handle.handle(context);
        QVERIFY(confirm.done());
    }
    QPointer<KReversePageMgr> first = handle.manager();
    QVERIFY(first);
    QCOMPARE(first->entrance(), QStringLiteral("page_tab"));
    QPointer<KPdfReversePageTask> firstTask = first->task();
    QVERIFY(firstTask);
    QVERIFY(!firstTask->isRunning());

    {
        KModalDialogHelper close(QStringLiteral("KLiteContentDlg"), [](QWidget* d, KUiDriver& driver) {
            driver.click(d, QStringLiteral("liteClose"));
        });
        handle.handle(context);
        QVERIFY(close.done());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!first, 5000);
    QVERIFY(!firstTask); // the task went with its manager
    QVERIFY(handle.manager());
    QVERIFY(!handle.manager()->task()); // closed: no task was made

    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    app->shutdownThreadPool(10000);
}

void tst_ReverseHandler::withoutADocumentNothingStarts()
{
    KComPtr<KHostApplication> app = KHostApplication::create();
    static_cast<KxApplication*>(qApp)->setCoreApplication(app.get());
    KReversePagePagesHandle handle;
    KAppContext context;
    handle.handle(context);
    QVERIFY(!handle.manager());
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
}

FOLIO_TEST_MAIN(tst_ReverseHandler)
#include "tst_reversehandler.moc"
