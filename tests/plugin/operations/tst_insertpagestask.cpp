// SPDX-License-Identifier: AGPL-3.0-or-later
#include "operations/insert/kpdfinsertpagestask.h"

#include "foliotest.h"
#include "khostapplication.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"

#include <QSignalSpy>

#include <atomic>

using Reports = QVector<QPair<int, int>>;
#include <condition_variable>
#include <mutex>

// The insert task on the host's pool with a real document: where the pages go, the percents,
// the end signals of a failure and of a cancel, and that it never outlives a running host call.
class tst_InsertPagesTask : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void insertsBeforeTheFirstPage();
    void signalsRisingPercents_data();
    void signalsRisingPercents();
    void emptyListFailsWithoutAHostCall();
    void cancelEndsWithCancelledOnly();
    void restartWhileRunningDoesNotSubmitAgain();
    void sameOrNullDocumentChangesNothing();
    void destructionWaitsForTheHostCall();
    void withoutDocumentNothingIsPosted();

private:
    KPdfInsertPagesRequest request(const std::vector<std::int32_t>& points, int count) const;
    // Holds the document's operation after `unit` units until release() or, when given, until
    // `alsoUntil` holds (at most 10 s).
    void holdAt(int unit, std::function<bool()> alsoUntil = {});
    void release();

    // Lives as long as the test object, so each init() writes five.pdf anew over the file of the
    // test before.
    QTemporaryDir m_dir;
    KComPtr<KHostApplication> m_app;
    KComPtr<KPdfHostDocument> m_document;
    // Guards m_release, which the test sets while the hook waits on it. m_heldAt is atomic
    // instead, so tests can poll it without taking the lock.
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_release = false;
    // The unit at which the operation is held, or -1 as long as the hook has not got there.
    std::atomic<int> m_heldAt{-1};
};

void tst_InsertPagesTask::init()
{
    const QString path = m_dir.filePath(QStringLiteral("five.pdf"));
    QVERIFY(KPdfFixtures::writeNumberedPdf(path, 5, QSizeF(595, 842)));
    QString error;
    m_document = KPdfHostDocument::open(path, &error);
    QVERIFY2(m_document, qPrintable(error));
    m_app = KHostApplication::create();
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()),
                       m_document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
    // One object serves all tests, and cleanup() leaves the flag set. Without this reset the next
    // holdAt() would not hold at all.
    m_release = false;
    m_heldAt = -1;
}

void tst_InsertPagesTask::cleanup()
{
    // Comes first because a failed check leaves its test early, perhaps with the operation still
    // held. Freed here, the host call can end before the pool is shut down.
    release();
    if (m_document)
        m_document->setOperationUnitHookForTesting({});
    // The application object was given a raw pointer to m_app, so it is cleared before m_app is
    // reset.
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    // The pool is stopped while the document still exists, because work on it may be running.
    if (m_app)
        m_app->shutdownThreadPool(10000);
    m_app.reset();
    m_document.reset();
}

// Points are zero-based page positions, and -1 stands for the place before the first page. The
// size differs from the fixture's 595 x 842, which lets a test tell inserted pages from old ones.
KPdfInsertPagesRequest tst_InsertPagesTask::request(const std::vector<std::int32_t>& points,
                                                    int count) const
{
    KPdfInsertPagesRequest r;
    r.count = count;
    r.param.kind = KPdfOperaBlankPages;
    r.param.range.isList = true;
    r.param.range.pages = points;
    r.setSizePoints(200, 300);
    return r;
}

void tst_InsertPagesTask::holdAt(int unit, std::function<bool()> alsoUntil)
{
    // The unit and the condition are captured by value because the hook is called long after this
    // function has returned.
    m_document->setOperationUnitHookForTesting([this, unit, alsoUntil](int done, int) {
        if (done != unit)
            return;
        // Set before the wait, since this is how a test learns that the operation has stopped here
        // and can be acted on.
        m_heldAt = done;
        // The limit keeps a test that fails before release() from blocking the run for good.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::unique_lock<std::mutex> guard(m_lock);
        // Short slices: the other condition is not signalled.
        while (!m_release && !(alsoUntil && alsoUntil()) &&
               std::chrono::steady_clock::now() < deadline)
            m_released.wait_for(guard, std::chrono::milliseconds(10));
    });
}

void tst_InsertPagesTask::release()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Changed under the lock, so the hook cannot test the flag, miss the change and then sleep
    // through the notification.
    m_release = true;
    m_released.notify_all();
}

void tst_InsertPagesTask::insertsBeforeTheFirstPage()
{
    KPdfInsertPagesTask task(nullptr);
    QSignalSpy done(&task, &KPdfInsertPagesTask::onInsertPageDone);
    task.setDocument(KHostAccess::current());
    QVERIFY(task.setRequest(request({-1}, 2)));
    QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 10000); // may have come already
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(m_document->pageCount(), 7);
    // Two pages before the first take indices 0 and 1, and the old first page moves to 2. The
    // total is 5 + 2 = 7.
    QCOMPARE(m_document->pageSize(0), QSizeF(200, 300));
    QCOMPARE(m_document->pageSize(1), QSizeF(200, 300));
    QCOMPARE(m_document->pageSize(2), QSizeF(595, 842));
}

void tst_InsertPagesTask::signalsRisingPercents_data()
{
    QTest::addColumn<Reports>("reports");
    QTest::addColumn<QVector<int>>("percents");
    QTest::addRow("quarters") << Reports{{1, 4}, {2, 4}, {3, 4}, {4, 4}}
                              << QVector<int>{25, 50, 75, 100};
    // Neither report may signal: 0 of 4 is 0 percent, which is no rise, and a total of 0 must not
    // be divided by.
    QTest::addRow("nothing done, no total") << Reports{{0, 4}, {3, 0}} << QVector<int>{};
    QTest::addRow("repeat") << Reports{{2, 4}, {2, 4}} << QVector<int>{50};
    // Percents are cut, not rounded: 2 of 3 gives 66. The late report of 1 of 3 would fall back
    // from 100 to 33 and is dropped.
    QTest::addRow("thirds") << Reports{{1, 3}, {2, 3}, {3, 3}, {1, 3}} << QVector<int>{33, 66, 100};
}

void tst_InsertPagesTask::signalsRisingPercents()
{
    QFETCH(Reports, reports);
    QFETCH(QVector<int>, percents);
    KPdfInsertPagesTask task(nullptr);
    QSignalSpy spy(&task, &KPdfInsertPagesTask::progressUpdate);
    // Called directly, without a document or a running task. The spy is read straight afterwards,
    // so the signals have to come out within these calls.
    for (const auto& r : reports)
        task.onProgress(r.first, r.second);
    QVector<int> got;
    for (const QList<QVariant>& s : qAsConst(spy))
        got << s.first().toInt();
    QCOMPARE(got, percents);
}

void tst_InsertPagesTask::emptyListFailsWithoutAHostCall()
{
    KPdfInsertPagesTask task(nullptr);
    QSignalSpy done(&task, &KPdfInsertPagesTask::onInsertPageDone);
    QSignalSpy cancelled(&task, &KPdfInsertPagesTask::onCancled);
    task.setDocument(KHostAccess::current());
    // The request itself is accepted; the failure comes later through the done signal, with false.
    // Callers cannot learn of an empty list from the return value.
    QVERIFY(task.setRequest(request({}, 2)));
    QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 10000); // may have come already
    QCOMPARE(done.first().first().toBool(), false);
    QCOMPARE(cancelled.count(), 0);
    QCOMPARE(m_document->pageCount(), 5);
    // A failed insert must not leave an empty undo step behind.
    QCOMPARE(m_document->canUndo(), false);
}

void tst_InsertPagesTask::cancelEndsWithCancelledOnly()
{
    holdAt(3);
    KPdfInsertPagesTask task(nullptr);
    QSignalSpy done(&task, &KPdfInsertPagesTask::onInsertPageDone);
    QSignalSpy cancelled(&task, &KPdfInsertPagesTask::onCancled);
    task.setDocument(KHostAccess::current());
    QVERIFY(task.setRequest(request({0, 2}, 100)));
    QTRY_COMPARE_WITH_TIMEOUT(m_heldAt.load(), 3, 10000);
    // Cancelled while the operation is still held. In the other order it could run on past unit 3,
    // and the page count below would no longer be certain.
    task.cancelTask();
    release();
    QTRY_VERIFY_WITH_TIMEOUT(cancelled.count() > 0, 10000); // may have come already
    QCOMPARE(done.count(), 0);
    // What was inserted before the cancel stays, as one undo step.
    QCOMPARE(m_document->pageCount(), 8);
    QVERIFY(m_document->canUndo());
}

void tst_InsertPagesTask::restartWhileRunningDoesNotSubmitAgain()
{
    holdAt(1);
    KPdfInsertPagesTask task(nullptr);
    QSignalSpy done(&task, &KPdfInsertPagesTask::onInsertPageDone);
    task.setDocument(KHostAccess::current());
    QVERIFY(task.setRequest(request({0}, 2)));
    QTRY_COMPARE_WITH_TIMEOUT(m_heldAt.load(), 1, 10000);
    // Refused at once, without waiting for the running host call: nothing posted a second time.
    QVERIFY(!task.setRequest(request({4}, 3)));
    QVERIFY(!task.start());
    release();
    QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 10000); // may have come already
    // The done signal can come before the task counts as finished, so both are awaited. The events
    // processed next would deliver a second done signal if one were queued.
    QTRY_VERIFY_WITH_TIMEOUT(!task.isRunning(), 10000);
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 1);
    // The refused request asked for 3 pages. The task still holds the first one, with 2, so a
    // refusal does not overwrite the running request.
    QCOMPARE(task.request().count, 2);
    QCOMPARE(m_document->pageCount(), 7);
}

void tst_InsertPagesTask::sameOrNullDocumentChangesNothing()
{
    holdAt(1);
    KPdfInsertPagesTask task(nullptr);
    QSignalSpy done(&task, &KPdfInsertPagesTask::onInsertPageDone);
    const KHostAccess host = KHostAccess::current();
    task.setDocument(host);
    QVERIFY(task.setRequest(request({0}, 2)));
    QTRY_COMPARE_WITH_TIMEOUT(m_heldAt.load(), 1, 10000);
    // Setting the document again, or an empty one, during a run must not be taken for a change of
    // document, which is why no cancel may be requested.
    task.setDocument(host);
    task.setDocument(KHostAccess());
    QVERIFY(!task.isCancelRequested());
    release();
    QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 10000); // may have come already
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(m_document->pageCount(), 7);
}

void tst_InsertPagesTask::destructionWaitsForTheHostCall()
{
    // Stays null until the delete is about to start. Atomic because the hook reads it while the
    // test thread writes it.
    std::atomic<KPdfInsertPagesTask*> deleting{nullptr};
    // Nothing calls release() during the delete, as this thread is inside it. The hold ends when
    // the destructor's cancel request becomes visible to the hook.
    holdAt(2, [&deleting] {
        KPdfInsertPagesTask* t = deleting.load();
        return t && t->isCancelRequested();
    });
    auto* task = new KPdfInsertPagesTask(nullptr);
    task->setDocument(KHostAccess::current());
    QVERIFY(task->setRequest(request({0}, 500)));
    QTRY_COMPARE_WITH_TIMEOUT(m_heldAt.load(), 2, 10000);
    deleting = task;
    // Cancels and returns only once the host call has: the document is idle afterwards.
    QElapsedTimer clock;
    clock.start();
    delete task;
    // The hook gives up by itself after 10 seconds. Staying below 9 shows that the cancel request
    // ended the hold, not the time limit.
    QVERIFY(clock.elapsed() < 9000);
    QCOMPARE(m_document->GetState(), std::int32_t(KDocStateIdle));
    // A complete run would give 5 + 500 = 505 pages; fewer means that the cancel cut it short.
    QVERIFY(m_document->pageCount() < 505);
}

void tst_InsertPagesTask::withoutDocumentNothingIsPosted()
{
    KPdfInsertPagesTask task(nullptr);
    QSignalSpy done(&task, &KPdfInsertPagesTask::onInsertPageDone);
    // Without a document the refusal is in the return value and no signal follows, unlike the
    // empty list above.
    QVERIFY(!task.setRequest(request({0}, 1)));
    QVERIFY(!task.isRunning());
    QCOMPARE(done.count(), 0);
}

FOLIO_TEST_MAIN(tst_InsertPagesTask)
#include "tst_insertpagestask.moc"
