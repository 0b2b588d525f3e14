// SPDX-License-Identifier: AGPL-3.0-or-later
#include "operations/reverse/kpdfreversepagetask.h"
#include "operations/reverse/kreversepagemgr.h"
#include "operations/reverse/kreversepagepageshandle.h"

#include "../usage/fakepdfdocument.h"
#include "foliotest.h"
#include "kappcontext.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "khostapplication.h"
#include "khostdialogs.h"
#include "kmodaldialoghelper.h"
#include "kpageactions.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kxdialogmanager.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Names come in the order of recording, so the tests that compare this list also check the order
// of events.
QStringList eventNames()
{
    QStringList names;
    for (const KUsageEvent& e : KCoreApplication::instance()->getDcInfo()->events())
        names << e.name;
    return names;
}

// Takes the latest event of that name. Without one the result is an empty hash, so a missing event
// shows up as a failed comparison and not as a crash.
QHash<QString, QString> lastFields(const QString& name)
{
    const QList<KUsageEvent> events = KCoreApplication::instance()->getDcInfo()->events(name);
    return events.isEmpty() ? QHash<QString, QString>() : events.last().fields;
}

} // namespace

// The handler's own state: one manager at a time, the earlier one deleted by the next command;
// and the manager's verdict on what the host's reversal answered.
class tst_ReverseHandler : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondCommandDeletesTheEarlierManager();
    void withoutADocumentNothingStarts();
    void hostStatusDecidesTheResult_data();
    void hostStatusDecidesTheResult();
    void reversingADocumentWithoutPagesFails();
    void cancelRestoresTheCommandsDocumentAfterTheHostDroppedIt();

private:
    // Held by the object so that cleanup() can stop the pool even when a check fails and leaves
    // the test early.
    KComPtr<KHostApplication> m_app;
};

void tst_ReverseHandler::initTestCase()
{
    registerHostDialogs();
}

void tst_ReverseHandler::init()
{
    // The event store belongs to the application instance and outlives a single test, and the
    // tests compare the complete list of names.
    KCoreApplication::instance()->getDcInfo()->clear();
}

void tst_ReverseHandler::cleanup()
{
    // The order matters: the application object lets go of its raw pointer, then the pool ends its
    // work, and then the host application is released.
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    if (m_app)
        m_app->shutdownThreadPool(10000);
    m_app.reset();
    KCoreApplication::instance()->getDcInfo()->clear();
}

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
    // The index in the context tells the handler where the command came from; this value is read
    // back below as the entrance "page_tab".
    context.setValue(QStringLiteral("index"), int(KReverseFromPageTab));
    {
        // Has to be in place before handle(), because the dialog opens and is answered inside that
        // call. done() straight afterwards proves that it was.
        KModalDialogHelper confirm(
            QStringLiteral("KLiteContentDlg"),
            [](QWidget* d, KUiDriver& driver) { driver.click(d, QStringLiteral("liteButton0")); });
        handle.handle(context);
        QVERIFY(confirm.done());
    }
    // A QPointer becomes null when its object is deleted, which makes the end of the manager and
    // its task visible further down.
    QPointer<KReversePageMgr> first = handle.manager();
    QVERIFY(first);
    QCOMPARE(first->entrance(), QStringLiteral("page_tab"));
    QPointer<KPdfReversePageTask> firstTask = first->task();
    QVERIFY(firstTask);
    // By the time handle() returns the reversal is over, but the manager and its finished task
    // stay until the next command.
    QVERIFY(!firstTask->isRunning());

    {
        // This time the dialog is closed and not confirmed, so the second manager never gets as
        // far as making a task.
        KModalDialogHelper close(
            QStringLiteral("KLiteContentDlg"),
            [](QWidget* d, KUiDriver& driver) { driver.click(d, QStringLiteral("liteClose")); });
        handle.handle(context);
        QVERIFY(close.done());
    }
    // Waited for with the event loop running, since the deletion need not have happened when
    // handle() returns.
    QTRY_VERIFY_WITH_TIMEOUT(!first, 5000);
    QVERIFY(!firstTask); // the task went with its manager
    QVERIFY(handle.manager());
    QVERIFY(!handle.manager()->task()); // closed: no task was made

    // This test uses a local application, which cleanup() does not know, so the same steps are
    // done here before the locals go.
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    app->shutdownThreadPool(10000);
}

void tst_ReverseHandler::withoutADocumentNothingStarts()
{
    KComPtr<KHostApplication> app = KHostApplication::create();
    // There is a host application but no document in it, which is the case under test. The handler
    // must return without making a manager and without opening a dialog.
    static_cast<KxApplication*>(qApp)->setCoreApplication(app.get());
    KReversePagePagesHandle handle;
    KAppContext context;
    handle.handle(context);
    QVERIFY(!handle.manager());
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
}

void tst_ReverseHandler::hostStatusDecidesTheResult_data()
{
    // The status is carried as a 64-bit number and turned back into an HRESULT when it is handed
    // to the fake document.
    QTest::addColumn<qint64>("status");
    QTest::addColumn<QString>("result");
    QTest::addRow("done") << qint64(S_OK) << "success";
    QTest::addRow("failed") << qint64(E_FAIL) << "fail";
    QTest::addRow("out of memory") << qint64(E_OUTOFMEMORY) << "fail";
    QTest::addRow("busy") << qint64(HRESULT(0x800700AAu)) << "fail"; // the document's busy status
}

// Confirmed, the reversal runs under the progress dialog; what the host answers decides the
// reported result. A failure is no cancel: the reason stays empty, and nothing else is shown.
void tst_ReverseHandler::hostStatusDecidesTheResult()
{
    QFETCH(qint64, status);
    QFETCH(QString, result);
    KComPtr<FakePdfDocument> document = FakePdfDocument::create();
    // Four pages reappear below as "4" in the field button2 of the result event.
    document->pageCount = 4;
    document->reverseResult = HRESULT(status);
    QWidget window;
    KComPtr<KxDialogManager> dialogs = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    dialogs->setParentWidget(&window);
    m_app = KHostApplication::create();
    m_app->setDialogManager(dialogs.get());
    // The reversal is answered by the fake document, so the host gets neither a view nor a frame.
    m_app->setDocument(document.get(), nullptr, nullptr);
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());

    // The manager is used directly, without the handler. That is why the events below lack
    // "pdf_func_source", with which the full command begins.
    KReversePageMgr manager;
    manager.setHost(KHostAccess::current());
    {
        KModalDialogHelper confirm(
            QStringLiteral("KLiteContentDlg"),
            [](QWidget* d, KUiDriver& driver) { driver.click(d, QStringLiteral("liteButton0")); });
        manager.askAndReverse();
        QVERIFY(confirm.done());
    }
    // One call for every status: a busy or failed document is not tried again.
    QCOMPARE(document->reverseCalls.load(), 1);
    // No modal window may be left, neither the progress dialog nor a message about the failure.
    QVERIFY(!QApplication::activeModalWidget());
    // The dialog's click event is recorded last, after the result, although the click starts the
    // reversal.
    QCOMPARE(eventNames(), (QStringList{"pdf_dialog_pop", "pdf_func_result", "pdf_dialog_click"}));
    const QHash<QString, QString> fields = lastFields(QStringLiteral("pdf_func_result"));
    QCOMPARE(fields.value("result"), result);
    // value() gives an empty string for a missing field too, so this holds whether the reason is
    // left out or empty.
    QCOMPARE(fields.value("failreason"), QString());
    QCOMPARE(fields.value("button2"), QStringLiteral("4"));
    QCOMPARE(lastFields(QStringLiteral("pdf_dialog_click")).value("button"),
             QStringLiteral("confirm"));
}

// The whole command on a real document without pages: the host refuses the empty range, the
// command reports a failure and the document stays as it was.
void tst_ReverseHandler::reversingADocumentWithoutPagesFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no-pages.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writePdf(path, {}, {}, &error), qPrintable(error));
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, &error);
    QVERIFY2(document, qPrintable(error));
    // Makes sure that the fixture really has no pages, as the rest of the test would otherwise
    // check an ordinary reversal.
    QCOMPARE(document->GetPageCount(), 0);
    QWidget window;
    KComPtr<KxDialogManager> dialogs = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    dialogs->setParentWidget(&window);
    m_app = KHostApplication::create();
    m_app->setDialogManager(dialogs.get());
    m_app->setDocument(document.get(), static_cast<IKPdfView*>(document->view()),
                       document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());

    KReversePagePagesHandle handle;
    KAppContext context;
    context.setValue(QStringLiteral("index"), int(KReverseFromThumbnailList));
    {
        KModalDialogHelper confirm(
            QStringLiteral("KLiteContentDlg"),
            [](QWidget* d, KUiDriver& driver) { driver.click(d, QStringLiteral("liteButton0")); });
        handle.handle(context);
        QVERIFY(confirm.done());
    }
    QVERIFY(handle.manager());
    // The command does not stop early at zero pages: the question is asked, a task is made, and
    // the failure comes from the host's status.
    QVERIFY(handle.manager()->task());
    QVERIFY(kFailed(handle.manager()->task()->hostStatus()));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(eventNames(), (QStringList{"pdf_func_source", "pdf_dialog_pop", "pdf_func_result",
                                        "pdf_dialog_click"}));
    const QHash<QString, QString> fields = lastFields(QStringLiteral("pdf_func_result"));
    QCOMPARE(fields.value("result"), QStringLiteral("fail"));
    QCOMPARE(fields.value("failreason"), QString());
    // The page count is reported for a failure as well, here as 0.
    QCOMPARE(fields.value("button2"), QStringLiteral("0"));
    QCOMPARE(document->GetPageCount(), 0);
    // The refusal must come before any change: no modified flag and no undo step.
    QVERIFY(!document->isModified());
    QVERIFY(!document->canUndo());
}

// The command keeps the document it started on: when the host drops it as the active document
// while the reversal runs, a cancel still puts that document's order back and the result is
// still reported for it.
void tst_ReverseHandler::cancelRestoresTheCommandsDocumentAfterTheHostDroppedIt()
{
    // Large enough for the hold at unit 30 to fall well inside the work, with most of it still to
    // do when the cancel arrives.
    constexpr int pageCount = 200;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("widths.pdf"));
    QVector<KPdfFixtures::Page> pages(pageCount);
    for (int i = 0; i < pageCount; ++i) {
        // Widths run from 200 to 399 without a repeat, so one width identifies one original page.
        pages[i].size = QSizeF(200 + i, 300); // the order shows in the widths
        pages[i].title = QStringLiteral("Page %1").arg(i + 1);
    }
    QString error;
    QVERIFY2(KPdfFixtures::writePdf(path, pages, {}, &error), qPrintable(error));
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, &error);
    QVERIFY2(document, qPrintable(error));
    QWidget window;
    KComPtr<KxDialogManager> dialogs = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    dialogs->setParentWidget(&window);
    m_app = KHostApplication::create();
    m_app->setDialogManager(dialogs.get());
    m_app->setDocument(document.get(), static_cast<IKPdfView*>(document->view()),
                       document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());

    // Holds the reversal part-way until the host has dropped the document and cancel is pressed.
    std::mutex lock;
    std::condition_variable released;
    // Written and read under the lock. The hook waits for this flag and not for the bare
    // notification, so a notification sent early is not lost.
    bool cancelPressed = false;
    std::atomic<int> heldAt{-1};
    // The hook refers to locals of this function, so it has to be removed before they go out of
    // scope.
    document->setOperationUnitHookForTesting([&](int done, int) {
        if (done != 30)
            return;
        heldAt = done;
        std::unique_lock<std::mutex> guard(lock);
        // Ends after 10 seconds even without the cancel, so a failure in the dialog helper cannot
        // hang the test.
        released.wait_for(guard, std::chrono::seconds(10), [&] { return cancelPressed; });
    });

    KReversePagePagesHandle handle;
    KAppContext context;
    context.setValue(QStringLiteral("index"), int(KReverseFromPageTab));
    {
        KModalDialogHelper confirm(
            QStringLiteral("KLiteContentDlg"),
            [](QWidget* d, KUiDriver& driver) { driver.click(d, QStringLiteral("liteButton0")); });
        // Set up together with the first helper, since both dialogs appear within the one handle()
        // call: first the question, then the progress.
        KModalDialogHelper cancel(
            QStringLiteral("KxHostProgressDialog"),
            [&](QWidget* d, KUiDriver& driver) {
                // Waits until the reversal is really held at unit 30. Without it the document
                // could be dropped before the work has begun, which would be a different case.
                QVERIFY(driver.waitUntil([&] { return heldAt.load() == 30; }, 10000));
                m_app->setDocument(nullptr, nullptr, nullptr);
                // Clicked before the hook is let go. The other way round, the remaining units
                // could finish first and there would be nothing to cancel.
                driver.click(d, QStringLiteral("btnCancel"));
                std::lock_guard<std::mutex> guard(lock);
                cancelPressed = true;
                released.notify_all();
            },
            15000);
        handle.handle(context);
        QVERIFY(confirm.done());
        QVERIFY(cancel.done());
    }
    document->setOperationUnitHookForTesting({});

    QCOMPARE(document->pageCount(), pageCount);
    // Page 0 must be 200 wide again and page 199 must be 399. A finished reversal would show them
    // swapped, and a partial one would leave some pages out of place.
    for (int i = 0; i < pageCount; ++i)
        QCOMPARE(document->pageSize(i).width(), qreal(200 + i));
    QCOMPARE(eventNames(), (QStringList{"pdf_func_source", "pdf_dialog_pop", "pdf_func_result",
                                        "pdf_dialog_click"}));
    const QHash<QString, QString> fields = lastFields(QStringLiteral("pdf_func_result"));
    QCOMPARE(fields.value("result"), QStringLiteral("fail"));
    // A cancel is reported as a failure too; this reason is what tells it from a host failure,
    // where the field is empty.
    QCOMPARE(fields.value("failreason"), QStringLiteral("user cancel"));
    // The count still comes from the command's own document, as the host has had none since the
    // drop.
    QCOMPARE(fields.value("button2"), QString::number(pageCount));
}

FOLIO_TEST_MAIN(tst_ReverseHandler)
#include "tst_reversehandler.moc"
