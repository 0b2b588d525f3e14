// SPDX-License-Identifier: AGPL-3.0-or-later
#include "operations/blankpages/kpdfdelemptypagesmgr.h"

#include "operations/blankpages/kpdfdetectemptypagestask.h"
#include "operations/blankpages/kpdfemptypagesmgr.h"
#include "tasks/kprogresssession.h"

#include "../usage/fakepdfdocument.h"
#include "foliotest.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "kmodaldialoghelper.h"
#include "ksettings.h"
#include "khostapplication.h"
#include "khostdialogs.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kthumbnailpanemodel.h"
#include "kxdialogmanager.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

// The blank-page managers on their own, without the handler's preconditions: the request the
// deletion hands to the delete task and its all-pages check; a second start while a detection
// runs; what a failed detection or deletion says.
class tst_BlankPagesDeletion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void namesEveryPage_data();
    void namesEveryPage();
    void requestAlwaysListsTheBlankPages_data();
    void requestAlwaysListsTheBlankPages();
    void cancelBeforeTheDetectionStartsHolds();
    void secondStartWhileDetectingReturnsAtOnce();
    void failedDetectionSaysSo();
    void failedDeletionSaysSo();
    void failureWhileTheProgressShowsClosesIt_data();
    void failureWhileTheProgressShowsClosesIt();

private:
    bool open(const QString& name, const QVector<KPdfFixtures::Page>& pages);

    // The application and the document are made anew by the tests that need them and dropped in
    // cleanup(); the dialog manager is made once and serves the whole run.
    KComPtr<KHostApplication> m_app;
    KComPtr<KPdfHostDocument> m_document;
    KComPtr<KxDialogManager> m_dialogs;
    // Lives as long as the test object, so a PDF written by one data row is still there for the
    // next.
    QTemporaryDir m_dir;
};

void tst_BlankPagesDeletion::initTestCase()
{
    registerHostDialogs();
    m_dialogs = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
}

// Runs after each test and data row, including those that made no application, hence the check.
// The global pointer is cleared first so that nothing finds an application being taken down. The
// pool is then shut down before the document is let go, since its tasks may still be working on
// that document.
void tst_BlankPagesDeletion::cleanup()
{
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    if (m_app)
        m_app->shutdownThreadPool(10000);
    m_app.reset();
    m_document.reset();
}

// The answer is true when the indexes 0 to count - 1 all occur in the list, whatever its order,
// length or extra entries. The rows are chosen so that a mere comparison of sizes gives the wrong
// answer in several of them.
void tst_BlankPagesDeletion::namesEveryPage_data()
{
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("every");
    QTest::addRow("both of two") << QVector<int>{1, 0} << 2 << true;
    QTest::addRow("one of two") << QVector<int>{1} << 2 << false;
    // Three entries for three pages, but page 2 is missing, so the expected answer is false.
    QTest::addRow("a duplicate makes the size match") << QVector<int>{0, 1, 1} << 3 << false;
    QTest::addRow("a duplicate of every page") << QVector<int>{0, 1, 1} << 2 << true;
    QTest::addRow("beyond the end makes the size match") << QVector<int>{0, 7} << 2 << false;
    // Three entries for two pages: the index 2 lies past the end and is ignored, and 0 and 1 are
    // both present.
    QTest::addRow("every page and one beyond") << QVector<int>{0, 1, 2} << 2 << true;
    QTest::addRow("negative") << QVector<int>{-1, 0} << 2 << false;
    // With no pages there is none to miss, yet the expected answer is false, so the case of a zero
    // count needs its own handling.
    QTest::addRow("empty document") << QVector<int>{} << 0 << false;
}

void tst_BlankPagesDeletion::namesEveryPage()
{
    QFETCH(QVector<int>, pages);
    QFETCH(int, count);
    QFETCH(bool, every);
    QCOMPARE(KPdfDelEmptyPagesmgr::namesEveryPage(pages, count), every);
}

// The thumbnail selection varies between a run, scattered pages and a single page. None of them
// equals the pages handed to the manager, so a request built from the selection would show.
void tst_BlankPagesDeletion::requestAlwaysListsTheBlankPages_data()
{
    QTest::addColumn<QVector<int>>("selected");
    QTest::addRow("a range selected") << QVector<int>{0, 1, 2};
    QTest::addRow("scattered pages selected") << QVector<int>{0, 4, 8};
    QTest::addRow("one page selected") << QVector<int>{5};
}

void tst_BlankPagesDeletion::requestAlwaysListsTheBlankPages()
{
    QFETCH(QVector<int>, selected);
    const QString path = m_dir.filePath(QStringLiteral("ten.pdf"));
    // The first row writes the file and later rows reuse it. Each row opens it afresh and expects
    // ten pages again before its deletion.
    QVERIFY(QFileInfo::exists(path) || KPdfFixtures::writeNumberedPdf(path, 10, QSizeF(200, 200)));
    QString error;
    m_document = KPdfHostDocument::open(path, &error);
    QVERIFY2(m_document, qPrintable(error));
    m_app = KHostApplication::create();
    m_app->setDialogManager(m_dialogs.get());
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()),
                       m_document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
    // Sets up a live selection next to the request. A manager that took its pages or its list or
    // range form from the pane would fail the comparisons below.
    m_document->view()->thumbnailPane()->setShown(true);
    m_document->view()->thumbnailPane()->setFocus(true);
    m_document->view()->thumbnailPane()->setSelection(selected);

    KPdfDelEmptyPagesmgr manager;
    manager.setHost(KHostAccess::current());
    // The pages are given in descending order and must arrive in the request just so, neither
    // sorted nor merged into a range. The call returns after the deletion has ended, which is why
    // the page count can be checked right away: 10 - 2 = 8.
    manager.deletePages({7, 2});
    const KPdfPagesOperaParam& request = manager.request();
    QCOMPARE(request.kind, std::int32_t(KPdfOperaDeleteBlankPages));
    QVERIFY(request.range.isList);
    QCOMPARE(request.range.pages, (std::vector<std::int32_t>{7, 2}));
    QCOMPARE(m_document->pageCount(), 8);
    // This test does not clear the recorded events beforehand, so it looks at the last one instead
    // of counting them.
    QCOMPARE(KCoreApplication::instance()
                 ->getDcInfo()
                 ->events("pdf_func_result")
                 .last()
                 .fields.value("result"),
             QStringLiteral("success"));
}

// The document's side: a cancel made while the detection waits in the pool's queue stops it
// when it starts; the detection after that runs in full.
void tst_BlankPagesDeletion::cancelBeforeTheDetectionStartsHolds()
{
    const QString path = m_dir.filePath(QStringLiteral("three.pdf"));
    QVERIFY(KPdfFixtures::writeNumberedPdf(path, 3, QSizeF(200, 200)));
    QString error;
    m_document = KPdfHostDocument::open(path, &error);
    QVERIFY2(m_document, qPrintable(error));
    // No detection is running yet, and the cancel still succeeds: the document remembers it for
    // the next detection. The document is called directly here, without a manager or a pool.
    QCOMPARE(m_document->CancelDetectEmptyPages(), S_OK);
    QVector<int> pages;
    // This detection uses up the remembered cancel, so it aborts and leaves no blank pages behind.
    // The same call right after it must then succeed, or one early cancel would block every later
    // detection.
    QCOMPARE(m_document->DetectEmptyPages(&pages, nullptr), HRESULT(E_ABORT));
    QVERIFY(m_document->blankPages().isEmpty());
    QCOMPARE(m_document->DetectEmptyPages(&pages, nullptr), S_OK);
    // One score for each of the three pages, and none left at -1.0, shows that the second
    // detection went through the whole document.
    QCOMPARE(m_document->blankPageScores().size(), 3);
    QVERIFY(!m_document->blankPageScores().contains(-1.0));
}

// Reports failure through its result because QVERIFY returns without a value and cannot be used in
// a bool function; callers wrap the call in QVERIFY. An existing file is reused by name alone, so
// two tests that want different pages need different names.
bool tst_BlankPagesDeletion::open(const QString& name, const QVector<KPdfFixtures::Page>& pages)
{
    const QString path = m_dir.filePath(name);
    QString error;
    if (!QFileInfo::exists(path) && !KPdfFixtures::writePdf(path, pages, {}, &error))
        return false;
    m_document = KPdfHostDocument::open(path, &error);
    if (!m_document)
        return false;
    m_app = KHostApplication::create();
    m_app->setDialogManager(m_dialogs.get());
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()),
                       m_document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
    // Done once the application is installed, since the events are reached through it. From here
    // on, the counts and the last event belong to the calling test.
    KCoreApplication::instance()->getDcInfo()->clear();
    return true;
}

void tst_BlankPagesDeletion::secondStartWhileDetectingReturnsAtOnce()
{
    // Blank pages at a fine resolution on one thread: seconds of work.
    {
        KSettings store;
        store.setValue(QStringLiteral("BlankPages/resolution"), 300);
        store.setValue(QStringLiteral("BlankPages/threads"), 1);
    }
    QVERIFY(open(QStringLiteral("blank3000.pdf"), QVector<KPdfFixtures::Page>(3000)));
    KPdfEmptyPagesmgr manager;
    manager.setHost(KHostAccess::current());
    qint64 secondTook = -1;
    bool wasRunning = false;
    bool stillRunning = false;
    // Has to exist before startDetect(), which does not return until the detection is over. The
    // callback runs inside that call, while the progress dialog is up, and so it can start the
    // same manager a second time.
    KModalDialogHelper progress(
        QStringLiteral("KxHostProgressDialog"),
        [&](QWidget* d, KUiDriver& driver) {
            // Recorded so that the timing means something: a second start after the first had
            // finished would also return quickly.
            wasRunning = manager.task()->isRunning();
            QElapsedTimer clock;
            clock.start();
            manager.startDetect();
            secondTook = clock.elapsed();
            // ... and leaves the first one running.
            stillRunning = manager.task()->isRunning();
            // Ends the long detection, which lets the outer startDetect() return.
            driver.click(d, QStringLiteral("btnCancel"));
        },
        20000);
    manager.startDetect();
    {
        // Removed before the checks below, each of which may leave the function, so that the slow
        // settings do not carry over into later tests.
        KSettings store;
        store.remove(QStringLiteral("BlankPages"));
    }
    QVERIFY(progress.done());
    QVERIFY(wasRunning);
    QVERIFY(stillRunning);
    // The -1 it starts from means that the callback never ran. A start that waited for the running
    // detection would take far longer than the 1000 ms allowed.
    QVERIFY2(secondTook >= 0 && secondTook < 1000, qPrintable(QString::number(secondTook)));
    QVERIFY(!manager.task()->isRunning());
    // One result event for two starts: the refused second start must not report a result of its
    // own.
    QCOMPARE(KCoreApplication::instance()->getDcInfo()->events("pdf_func_result").size(), 1);
}

void tst_BlankPagesDeletion::failedDetectionSaysSo()
{
    QVector<KPdfFixtures::Page> pages(4);
    QVERIFY(open(QStringLiteral("four.pdf"), pages));
    // Another page operation holds the document, so the detection is refused.
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::atomic<bool> held{false};
    // The hook refers to locals of this test, so it has to be taken off the document before they
    // go out of scope. It raises `held` before waiting, which tells the test thread that the
    // deletion now has the document.
    m_document->setOperationUnitHookForTesting([&](int, int) {
        held = true;
        std::unique_lock<std::mutex> guard(lock);
        released.wait_for(guard, std::chrono::seconds(10), [&] { return release; });
    });
    // DeletePages() blocks in the hook, so it needs a thread of its own while the test goes on. It
    // deletes the first page alone, one of four, which is a request the document can accept.
    std::thread deletion([&] {
        KPdfPagesOperaParam request;
        request.kind = KPdfOperaDeletePages;
        request.range.first = request.range.last = 0;
        m_document->DeletePages(&request, nullptr);
    });
    // Without this wait the detection could get to the document first and succeed.
    QTRY_VERIFY_WITH_TIMEOUT(held.load(), 10000);

    KPdfEmptyPagesmgr manager;
    manager.setHost(KHostAccess::current());
    QString said;
    // Set up ahead of startDetect(), because the message is modal and has to be answered from
    // inside that call.
    KModalDialogHelper message(QStringLiteral("KxHostMessageDialog"),
                               [&](QWidget* d, KUiDriver& driver) {
                                   said = KUiDriver::text(d, QStringLiteral("TipContent"));
                                   driver.click(d, QStringLiteral("btnYesOK"));
                               });
    manager.startDetect();
    {
        // The deletion is let go only after the detection has been refused and its message
        // answered. The flag is set under the lock the hook waits with, so the wake-up cannot be
        // missed.
        std::lock_guard<std::mutex> guard(lock);
        release = true;
        released.notify_all();
    }
    // Joined before the hook is removed: until the thread ends, it may still be inside the hook
    // and using the locals.
    deletion.join();
    m_document->setOperationUnitHookForTesting({});
    QVERIFY(message.done());
    QCOMPARE(said, QStringLiteral("The blank pages could not be detected."));
    // A refused detection must also leave the manager idle, or a later start would be taken for a
    // second one.
    QVERIFY(!manager.isBusy());
    QCOMPARE(KCoreApplication::instance()
                 ->getDcInfo()
                 ->events("pdf_func_result")
                 .last()
                 .fields.value("result"),
             QStringLiteral("detectimefail"));
}

void tst_BlankPagesDeletion::failedDeletionSaysSo()
{
    QVERIFY(open(QStringLiteral("five.pdf"), QVector<KPdfFixtures::Page>(5)));
    KPdfDelEmptyPagesmgr manager;
    manager.setHost(KHostAccess::current());
    QString said;
    KModalDialogHelper message(QStringLiteral("KxHostMessageDialog"),
                               [&](QWidget* d, KUiDriver& driver) {
                                   said = KUiDriver::text(d, QStringLiteral("TipContent"));
                                   driver.click(d, QStringLiteral("btnYesOK"));
                               });
    // A page the document does not have: it refuses the whole request.
    manager.deletePages({1, 9});
    QVERIFY(message.done());
    QCOMPARE(said, QStringLiteral("The blank pages could not be deleted."));
    // Page 1 does exist, but it must not be deleted ahead of the refusal of page 9.
    QCOMPARE(m_document->pageCount(), 5);
    QCOMPARE(KCoreApplication::instance()
                 ->getDcInfo()
                 ->events("pdf_func_result")
                 .last()
                 .fields.value("result"),
             QStringLiteral("fail"));
}

void tst_BlankPagesDeletion::failureWhileTheProgressShowsClosesIt_data()
{
    QTest::addColumn<bool>("deletion");
    QTest::addRow("detection") << false;
    QTest::addRow("deletion") << true;
}

// The host call fails only once its progress dialog is up (after the delayed show): the work has
// ended, so the dialog must close by itself and the failure be said, without the user's cancel.
void tst_BlankPagesDeletion::failureWhileTheProgressShowsClosesIt()
{
    QFETCH(bool, deletion);
    // The fake's host calls are plain functions the test supplies, so it can decide when they fail
    // and with which result.
    KComPtr<FakePdfDocument> document = FakePdfDocument::create();
    document->pageCount = 5;
    std::mutex lock;
    std::condition_variable changed;
    // `shown` is guarded by the mutex because the condition variable waits on it. The two values
    // below are atomic since both threads use them without the lock.
    bool shown = false;
    std::atomic<int> calls{0};
    std::atomic<bool> failing{false};
    // On the worker: holds the host call until the GUI has seen the dialog, then fails.
    const auto failOnceShown = [&]() -> HRESULT {
        ++calls;
        std::unique_lock<std::mutex> guard(lock);
        // Ends after 10 s even when no dialog appears, and the call then fails anyway, so the test
        // cannot hang here.
        changed.wait_for(guard, std::chrono::seconds(10), [&] { return shown; });
        // Set just before the return, so the timer below measures from the failure and not from
        // the start of the work.
        failing = true;
        return E_FAIL;
    };
    // Both calls are scripted in both rows and share one counter. A manager that made the wrong
    // call as well, or tried again after the failure, would push the count past 1.
    document->detect = [&](QVector<int>*, IKPagesOperaCallback*) { return failOnceShown(); };
    document->deletePages = [&](const KPdfPagesOperaParam*, IKPagesOperaCallback*) {
        return failOnceShown();
    };
    m_app = KHostApplication::create();
    m_app->setDialogManager(m_dialogs.get());
    m_app->setDocument(document.get(), nullptr, nullptr);
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
    KCoreApplication::instance()->getDcInfo()->clear();

    // Captured by the callback below but started right before the manager, so that it measures the
    // delay before the dialog shows and not the setup.
    QElapsedTimer clock;
    KModalDialogHelper progress(
        QStringLiteral("KxHostProgressDialog"),
        [&](QWidget*, KUiDriver&) {
            // The 50 ms allow for timer inaccuracy. The check comes before the worker is let go;
            // when it fails, it leaves the callback and the worker sits out its 10 s.
            QVERIFY(clock.elapsed() >= KProgressSession::DelayedShowMs - 50);
            std::lock_guard<std::mutex> guard(lock);
            shown = true;
            changed.notify_all();
        },
        10000);
    // A progress dialog still up 2 s after the failure waits for a user who never comes: the
    // test cancels it, so it ends (and fails) instead of hanging.
    bool stayed = false;
    QElapsedTimer sinceFailure;
    // The manager's call blocks this function, but its modal dialogs run an event loop, in which
    // this timer keeps ticking.
    QTimer guard;
    guard.setInterval(20);
    connect(&guard, &QTimer::timeout, this, [&] {
        if (!failing.load())
            return;
        // Starts at the first tick after the failure, so with a 20 ms interval the clock begins
        // slightly late, which hardly matters against the 2 s limit.
        if (!sinceFailure.isValid())
            sinceFailure.start();
        QWidget* dialog = KUiDriver::findTopLevel(QStringLiteral("KxHostProgressDialog"));
        if (dialog && sinceFailure.elapsed() > 2000) {
            stayed = true;
            KUiDriver().click(dialog, QStringLiteral("btnCancel"), 1000);
        }
    });
    guard.start();
    QString said;
    KModalDialogHelper message(
        QStringLiteral("KxHostMessageDialog"),
        [&](QWidget* d, KUiDriver& driver) {
            said = KUiDriver::text(d, QStringLiteral("TipContent"));
            driver.click(d, QStringLiteral("btnYesOK"));
        },
        20000);
    clock.start();
    // Begins as true, so each branch has to clear it. For the deletion, the return of
    // deletePages() counts as the end of the work; the detection is asked for its own state.
    bool busyAfter = true;
    if (deletion) {
        KPdfDelEmptyPagesmgr manager;
        manager.setHost(KHostAccess::current());
        manager.deletePages({1, 3});
        busyAfter = false;
    } else {
        KPdfEmptyPagesmgr manager;
        manager.setHost(KHostAccess::current());
        manager.startDetect();
        busyAfter = manager.isBusy();
    }
    guard.stop();
    QVERIFY(progress.done());
    // The dialog must have closed without the timer's help; progress.done() alone would not tell
    // the two endings apart.
    QVERIFY(!stayed);
    QVERIFY(message.done());
    QVERIFY(!busyAfter);
    QCOMPARE(calls.load(), 1);
    QCOMPARE(said, deletion ? QStringLiteral("The blank pages could not be deleted.")
                            : QStringLiteral("The blank pages could not be detected."));
    QCOMPARE(KCoreApplication::instance()
                 ->getDcInfo()
                 ->events("pdf_func_result")
                 .last()
                 .fields.value("result"),
             deletion ? QStringLiteral("fail") : QStringLiteral("detectimefail"));
}

FOLIO_TEST_MAIN(tst_BlankPagesDeletion)
#include "tst_blankpagesdeletion.moc"
