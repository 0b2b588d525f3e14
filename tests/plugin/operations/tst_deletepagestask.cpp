// SPDX-License-Identifier: AGPL-3.0-or-later
#include "operations/delete/kxpdfdeletepagestask.h"

#include "../tasks/testtasks.h"
#include "foliotest.h"
#include "khostapplication.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "nopoolapplication.h"

#include <QVector>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Runs KxPdfDeletePagesTask against real PDF files in a temporary folder and checks which pages
// are left and which signals arrive. A request goes from start() through the host application's
// thread pool to the document, and the task's signals come back to a Receiver, for which the tests
// wait with the event loop running. To pause, cancel or switch documents at a known moment, a test
// either stops the operation after a chosen page with a UnitGate or fills the pool's single worker
// with a blocking task. Each test gets a fresh document and application from init(), and cleanup()
// takes them down in a fixed order.
Q_DECLARE_METATYPE(KPdfPagesOperaParam)

namespace {
// Page indexes in the requests count from zero, so 0 to 9 exist and kPages itself is the first
// index that does not.
constexpr int kPages = 10;

using Report = QPair<int, int>;

// Collects the task's signals on the GUI thread.
class Receiver : public QObject
{
public:
    explicit Receiver(KxPdfDeletePagesTask* task)
    {
        connect(task, &KxPdfDeletePagesTask::deleteProgressUpdate, this,
                [this](int percent) { percents.append(percent); });
        connect(task, &KxPdfDeletePagesTask::onDeletePageDone, this,
                [this](bool ok) { results.append(ok); });
        connect(task, &KxPdfDeletePagesTask::onCancled, this, [this] { ++cancels; });
    }
    // Counts the end signals of both kinds. Tests wait for this sum and then look at results and
    // cancels, so a run that ends in the wrong way fails at once instead of timing out.
    int ends() const { return results.size() + cancels; }
    QVector<int> percents;
    QVector<bool> results;
    int cancels = 0;
};

// Holds a page operation after a chosen unit until released (bounded).
class UnitGate
{
public:
    // The hook keeps a pointer to this gate, so the gate must outlive the run. Tests declare it
    // before the task: locals are destroyed in reverse order, and the task's destructor waits for
    // its run.
    void holdAt(KPdfHostDocument* document, int unit)
    {
        document->setOperationUnitHookForTesting([this, unit](int done, int) {
            if (done != unit)
                return;
            // The wait below gives up this lock while it sleeps, which is what lets waitHeld() and
            // release() get in.
            std::unique_lock<std::mutex> guard(m_lock);
            m_held = true;
            m_changed.notify_all();
            // The condition is tested before sleeping, so a release that came first is not missed.
            // m_released never goes back to false, so the gate stops a run once and later units
            // pass through. After 10 seconds the operation goes on by itself, so a failed test
            // cannot block the worker for good.
            m_changed.wait_for(guard, std::chrono::seconds(10), [this] { return m_released; });
        });
    }
    // Returns false when the operation has not reached the chosen unit within 10 seconds; the
    // callers turn that into a test failure.
    bool waitHeld()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(10), [this] { return m_held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    ~UnitGate() { release(); }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

// Builds a request from zero-based page indexes, passed on in the order given, without sorting or
// checks.
KPdfPagesOperaParam listRequest(const std::vector<std::int32_t>& pages)
{
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaDeletePages;
    request.range.isList = true;
    request.range.pages = pages;
    return request;
}

// Both ends are zero-based and belong to the range: 2 and 5 delete four pages. A value of -1
// stands for a missing end in the tests of empty selections.
KPdfPagesOperaParam rangeRequest(int first, int last)
{
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaDeletePages;
    request.range.first = first;
    request.range.last = last;
    return request;
}

// The pages left, by the width each page was written with (page i is 100 + i points wide).
QVector<int> pagesLeft(KPdfHostDocument* document)
{
    QVector<int> left;
    // The result holds the original indexes: once page 0 is deleted, the first page is 101 points
    // wide and is listed as 1.
    for (int i = 0; i < document->pageCount(); ++i)
        left.append(int(document->pageSize(i).width()) - 100);
    return left;
}
} // namespace

class tst_DeletePagesTask : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void percentRisesOnlyOncePerValue_data();
    void percentRisesOnlyOncePerValue();
    void deletesTheRequestedPages_data();
    void deletesTheRequestedPages();
    void refusedDeletionIsAFailure();
    void cancelWhileRunningEndsCancelled();
    void secondStartWhileRunningPostsNothing();
    void setDocumentIgnoresNullAndTheSameDocument();
    void otherDocumentWhileRunningCancelsAndIsUsedNext();
    void emptySelectionPostsNothing_data();
    void emptySelectionPostsNothing();
    void pauseMadeWhileQueuedHolds();
    void cancelMadeWhileQueuedHolds();
    void withoutApplicationOrPoolNothingIsPosted();
    void destructorCancelsAndWaits();

private:
    KComPtr<KPdfHostDocument> openDocument(const QString& name, int pages = kPages);

    QTemporaryDir m_dir;
    KComPtr<KHostApplication> m_app;
    KComPtr<KPdfHostDocument> m_document;
};

// Writes a PDF with the given number of pages and opens it. On failure it prints the reason and
// returns an empty pointer, which the callers have to check.
KComPtr<KPdfHostDocument> tst_DeletePagesTask::openDocument(const QString& name, int pageCount)
{
    QVector<KPdfFixtures::Page> pages(pageCount);
    for (int i = 0; i < pageCount; ++i) {
        // The width is the page's identity for pagesLeft(), so it must differ from page to page:
        // index 0 is 100 points wide, index 9 is 109.
        pages[i].size = QSizeF(100 + i, 300);
        pages[i].title = QStringLiteral("Page %1").arg(i + 1);
    }
    const QString path = m_dir.filePath(name);
    QString error;
    if (!KPdfFixtures::writePdf(path, pages, {}, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, &error);
    if (!document)
        qWarning("%s", qPrintable(error));
    return document;
}

void tst_DeletePagesTask::init()
{
    m_document = openDocument(QStringLiteral("ten.pdf"));
    QVERIFY(m_document);
    m_app = KHostApplication::create();
    // With a single worker, one blocking task is enough to keep a deletion waiting in the queue,
    // which the two tests with a queued deletion rely on. It is set before anything starts the
    // pool.
    m_app->threadPoolData()->maxWorkers = 1;
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()),
                       m_document->frame());
    // KHostAccess::current() finds the document through this application object. The cast is not
    // checked at run time, so the test program has to run with a KxApplication.
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
}

// The order matters: the pool is shut down before the application and the document are let go, so
// that no worker is still using them. The pointers are tested because init() may have stopped
// halfway.
void tst_DeletePagesTask::cleanup()
{
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    if (m_app)
        QVERIFY(m_app->shutdownThreadPool());
    m_app.reset();
    // The hook may still point to a gate that ended with its test, so it is removed before the
    // document is released.
    if (m_document)
        m_document->setOperationUnitHookForTesting({});
    m_document.reset();
}

void tst_DeletePagesTask::percentRisesOnlyOncePerValue_data()
{
    QTest::addColumn<QVector<Report>>("reports");
    QTest::addColumn<QVector<int>>("percents");
    // Percentages are rounded down: 2 of 3 is 66, not 67.
    QTest::addRow("thirds") << QVector<Report>{{1, 3}, {2, 3}, {3, 3}} << QVector<int>{33, 66, 100};
    // Zero percent is no rise over the start, so it is not signalled.
    QTest::addRow("nothing done") << QVector<Report>{{0, 3}} << QVector<int>{};
    QTest::addRow("repeat") << QVector<Report>{{2, 3}, {2, 3}} << QVector<int>{66};
    // A total of zero gives no percentage at all and must not lead to a division.
    QTest::addRow("total of zero") << QVector<Report>{{0, 0}, {4, 0}} << QVector<int>{};
    // After 90 the report of 5 of 10 would fall to 50 and is dropped; the next signal is 100.
    QTest::addRow("falling") << QVector<Report>{{9, 10}, {5, 10}, {10, 10}}
                             << QVector<int>{90, 100};
}

// Calls onProgress() directly, without a document or pool. Everything happens on one thread, so
// each signal has reached the list by the time the call returns.
void tst_DeletePagesTask::percentRisesOnlyOncePerValue()
{
    QFETCH(QVector<Report>, reports);
    QFETCH(QVector<int>, percents);
    KxPdfDeletePagesTask task;
    QVector<int> seen;
    connect(&task, &KxPdfDeletePagesTask::deleteProgressUpdate, this,
            [&](int p) { seen.append(p); });
    for (const Report& r : reports)
        task.onProgress(r.first, r.second);
    QCOMPARE(seen, percents);
}

void tst_DeletePagesTask::deletesTheRequestedPages_data()
{
    QTest::addColumn<KPdfPagesOperaParam>("request");
    QTest::addColumn<QVector<int>>("left");
    // The indexes mean the pages as they were before the deletion. They do not shift as pages go,
    // so 8, 0 and 4 remove just those three in whatever order they are listed.
    QTest::addRow("list, any order") << listRequest({8, 0, 4}) << QVector<int>{1, 2, 3, 5, 6, 7, 9};
    QTest::addRow("range") << rangeRequest(2, 5) << QVector<int>{0, 1, 6, 7, 8, 9};
    QTest::addRow("one page") << listRequest({9}) << QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
}

void tst_DeletePagesTask::deletesTheRequestedPages()
{
    QFETCH(KPdfPagesOperaParam, request);
    QFETCH(QVector<int>, left);
    KxPdfDeletePagesTask task;
    Receiver receiver(&task);
    task.setDocument(KHostAccess::current());
    QVERIFY(task.start(request));
    // This wait keeps the event loop running; signals sent from the worker thread are delivered
    // only while it does.
    QTRY_COMPARE(receiver.ends(), 1);
    QCOMPARE(receiver.results, QVector<bool>{true});
    // The host thins its reports out in time; whatever arrives rises and ends at 100.
    QVERIFY(!receiver.percents.isEmpty());
    QCOMPARE(receiver.percents.last(), 100);
    QVERIFY(std::is_sorted(receiver.percents.begin(), receiver.percents.end()));
    // Sorting alone would allow equal neighbours, so this adds that no percentage comes twice in a
    // row.
    QVERIFY(std::adjacent_find(receiver.percents.begin(), receiver.percents.end()) ==
            receiver.percents.end());
    QCOMPARE(pagesLeft(m_document.get()), left);
    // The request stays readable after the run has ended.
    QCOMPARE(task.request().range, request.range);
    QVERIFY(m_document->canUndo());
}

void tst_DeletePagesTask::refusedDeletionIsAFailure()
{
    KxPdfDeletePagesTask task;
    Receiver receiver(&task);
    task.setDocument(KHostAccess::current());
    QVERIFY(task.start(listRequest({1, kPages}))); // the second page does not exist
    QTRY_COMPARE(receiver.ends(), 1);
    QCOMPARE(receiver.results, QVector<bool>{false});
    QCOMPARE(receiver.cancels, 0);
    // Page 1 does exist but is kept too: one bad index refuses the whole request before any page
    // goes.
    QCOMPARE(m_document->pageCount(), kPages);
}

void tst_DeletePagesTask::cancelWhileRunningEndsCancelled()
{
    UnitGate gate;
    // The operation stops after its second page, so the cancel arrives at a known point with four
    // of the six pages still to go.
    gate.holdAt(m_document.get(), 2);
    KxPdfDeletePagesTask task;
    Receiver receiver(&task);
    task.setDocument(KHostAccess::current());
    QVERIFY(task.start(rangeRequest(0, 5)));
    QVERIFY(gate.waitHeld());
    task.cancelTask();
    gate.release();
    QTRY_COMPARE(receiver.ends(), 1);
    QCOMPARE(receiver.cancels, 1);
    QVERIFY(receiver.results.isEmpty());
    // The two pages deleted before the cancel stay deleted.
    QCOMPARE(pagesLeft(m_document.get()), (QVector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
}

void tst_DeletePagesTask::secondStartWhileRunningPostsNothing()
{
    UnitGate gate;
    gate.holdAt(m_document.get(), 1);
    KxPdfDeletePagesTask task;
    Receiver receiver(&task);
    task.setDocument(KHostAccess::current());
    QVERIFY(task.start(listRequest({0})));
    QVERIFY(gate.waitHeld());
    QVERIFY(!task.start(listRequest({5}))); // returns at once: the GUI never waits for a run
    // The refused start must not overwrite the request that is being carried out.
    QCOMPARE(task.request().range.pages, std::vector<std::int32_t>{0});
    gate.release();
    QTRY_COMPARE(receiver.ends(), 1);
    // The end signal is not taken as proof that the task is idle. start() refuses while
    // isRunning() is true, so the test waits for that as well before it starts again.
    QTRY_VERIFY(!task.isRunning());
    QCOMPARE(receiver.results, QVector<bool>{true});
    QCOMPARE(pagesLeft(m_document.get()), (QVector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Idle again: the same task takes the next request.
    m_document->setOperationUnitHookForTesting({});
    // Index 0 now means the page written as 1, because the first run has already removed page 0.
    QVERIFY(task.start(listRequest({0})));
    QTRY_COMPARE(receiver.ends(), 2);
    QCOMPARE(pagesLeft(m_document.get()), (QVector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
}

void tst_DeletePagesTask::setDocumentIgnoresNullAndTheSameDocument()
{
    UnitGate gate;
    gate.holdAt(m_document.get(), 1);
    KxPdfDeletePagesTask task;
    Receiver receiver(&task);
    // An access without a document leaves the task as it was, here with none.
    task.setDocument(KHostAccess());
    QCOMPARE(task.document().document(), nullptr);
    QVERIFY(!task.start(listRequest({0}))); // no document: nothing posted

    task.setDocument(KHostAccess::current());
    QCOMPARE(task.document().document(), static_cast<IKDocument*>(m_document.get()));
    QVERIFY(task.start(listRequest({0, 1})));
    QVERIFY(gate.waitHeld());
    task.setDocument(KHostAccess::current()); // the same, while running
    task.setDocument(KHostAccess());          // none, while running
    // Neither call may disturb the run: no cancel is asked for, and both requested pages are
    // deleted in the end.
    QVERIFY(!task.isCancelRequested());
    QVERIFY(!task.isCanceled());
    QCOMPARE(task.document().document(), static_cast<IKDocument*>(m_document.get()));
    gate.release();
    QTRY_COMPARE(receiver.ends(), 1);
    QCOMPARE(receiver.results, QVector<bool>{true});
    QCOMPARE(m_document->pageCount(), kPages - 2);
}

void tst_DeletePagesTask::otherDocumentWhileRunningCancelsAndIsUsedNext()
{
    KComPtr<KPdfHostDocument> other = openDocument(QStringLiteral("other.pdf"), 4);
    QVERIFY(other);
    UnitGate gate;
    gate.holdAt(m_document.get(), 1);
    KxPdfDeletePagesTask task;
    Receiver receiver(&task);
    task.setDocument(KHostAccess::current());
    QVERIFY(task.start(listRequest({0, 1, 2})));
    QVERIFY(gate.waitHeld());

    // The application switches first, so that KHostAccess::current() hands the task the other
    // document while the run on the first is held after one page.
    m_app->setDocument(other.get(), static_cast<IKPdfView*>(other->view()), other->frame());
    task.setDocument(KHostAccess::current());
    QVERIFY(task.isCancelRequested());
    gate.release();
    QTRY_COMPARE(receiver.ends(), 1);
    QCOMPARE(receiver.cancels, 1);
    // Only the page deleted before the switch is gone; pages 1 and 2 of the request were never
    // reached.
    QCOMPARE(pagesLeft(m_document.get()), (QVector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    QTRY_VERIFY(!task.isRunning());
    // There is no further setDocument() call: the task kept the document it was given during the
    // run. Index 3 is the last of its four pages, and the first document must stay at nine.
    QVERIFY(task.start(listRequest({3})));
    QTRY_COMPARE(receiver.ends(), 2);
    QCOMPARE(receiver.results, QVector<bool>{true});
    QCOMPARE(pagesLeft(other.get()), (QVector<int>{0, 1, 2}));
    QCOMPARE(m_document->pageCount(), kPages - 1);
    // The application outlives this function while the local reference to the other document does
    // not, so the application lets go of it here.
    m_app->setDocument(nullptr, nullptr, nullptr);
}

void tst_DeletePagesTask::emptySelectionPostsNothing_data()
{
    QTest::addColumn<KPdfPagesOperaParam>("request");
    QTest::addRow("empty list") << listRequest({});
    QTest::addRow("no range") << rangeRequest(-1, -1);
    // A range with only one end counts as empty; it is not read as a single page or as running to
    // the end.
    QTest::addRow("no last page") << rangeRequest(2, -1);
}

void tst_DeletePagesTask::emptySelectionPostsNothing()
{
    QFETCH(KPdfPagesOperaParam, request);
    KxPdfDeletePagesTask task;
    Receiver receiver(&task);
    task.setDocument(KHostAccess::current());
    QVERIFY(!task.start(request));
    QVERIFY(!task.isRunning());
    // The refusal comes before the pool is touched, so the pool has not even been started.
    QCOMPARE(m_app->IsThreadPoolRunning(), 0);
    // A run reached with nothing to do signals nothing either.
    QCOMPARE(task.Run(), 0);
    // Delivers signals that might be waiting in the queue; without this the count of zero would
    // prove little.
    QCoreApplication::processEvents();
    QCOMPARE(receiver.ends(), 0);
    QCOMPARE(m_document->pageCount(), kPages);
}

// The pool's one worker is busy, so the deletion waits in the queue while the user pauses.
void tst_DeletePagesTask::pauseMadeWhileQueuedHolds()
{
    tasktest::CountingTask blocker(true);
    m_app->StartThreadPool();
    QCOMPARE(m_app->GetThreadPool()->AddTask(&blocker), 0);
    // The blocker must be running before the deletion is posted; only then is the sole worker
    // known to be taken.
    QVERIFY(blocker.started.wait(tasktest::kTimeoutMs));

    KxPdfDeletePagesTask task;
    Receiver receiver(&task);
    task.setDocument(KHostAccess::current());
    QVERIFY(task.start(listRequest({0, 1})));
    task.pause();
    // Frees the worker, which now picks up the deletion that was paused while still in the queue.
    blocker.release.set();
    QVERIFY(blocker.finished.wait(tasktest::kTimeoutMs));

    // The deletion has begun (the document is busy) and stands still before its first page.
    QTRY_COMPARE(m_document->GetState(), std::int32_t(KDocStateBusy));
    QVERIFY(task.isPaused()); // still, now that the run has begun
    QCOMPARE(receiver.ends(), 0);
    QCOMPARE(m_document->pageCount(), kPages);

    task.resume();
    QTRY_COMPARE(receiver.ends(), 1);
    QCOMPARE(receiver.results, QVector<bool>{true});
    QCOMPARE(pagesLeft(m_document.get()), (QVector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
}

void tst_DeletePagesTask::cancelMadeWhileQueuedHolds()
{
    tasktest::CountingTask blocker(true);
    m_app->StartThreadPool();
    QCOMPARE(m_app->GetThreadPool()->AddTask(&blocker), 0);
    QVERIFY(blocker.started.wait(tasktest::kTimeoutMs));

    KxPdfDeletePagesTask task;
    Receiver receiver(&task);
    task.setDocument(KHostAccess::current());
    QVERIFY(task.start(listRequest({0, 1})));
    // Nobody calls resume() here, so the cancel has to end the run in spite of the pause.
    task.pause();
    task.cancelTask();
    blocker.release.set();

    QTRY_COMPARE(receiver.ends(), 1);
    QCOMPARE(receiver.cancels, 1);
    QVERIFY(receiver.results.isEmpty());
    QCOMPARE(m_document->pageCount(), kPages);
    // No page was deleted, so the document must not have gained an undo step.
    QVERIFY(!m_document->canUndo());
}

void tst_DeletePagesTask::withoutApplicationOrPoolNothingIsPosted()
{
    KxPdfDeletePagesTask orphan;
    orphan.setDocument(KHostAccess::of(nullptr));
    QVERIFY(!orphan.start(listRequest({0})));

    // This application has a document but no pool. The check of document() below shows that the
    // missing pool, not a missing document, makes start() refuse.
    KComPtr<NoPoolApplication> noPool = NoPoolApplication::create(m_app.get());
    KxPdfDeletePagesTask task;
    Receiver receiver(&task);
    task.setDocument(KHostAccess::of(noPool.get()));
    QVERIFY(task.document().document());
    QVERIFY(!task.start(listRequest({0})));
    QVERIFY(!task.isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(receiver.ends(), 0);
    QCOMPARE(m_document->pageCount(), kPages);
}

void tst_DeletePagesTask::destructorCancelsAndWaits()
{
    UnitGate gate;
    gate.holdAt(m_document.get(), 1);
    auto* task = new KxPdfDeletePagesTask;
    Receiver receiver(task);
    task->setDocument(KHostAccess::current());
    QVERIFY(task->start(rangeRequest(0, 7)));
    QVERIFY(gate.waitHeld());
    // Released from the worker once the destructor's cancel is seen there.
    std::atomic<bool> stop{false};
    std::thread releaser([&] {
        while (!stop.load() && !task->isCanceled())
            std::this_thread::yield();
        gate.release();
    });
    delete task;
    stop = true;
    releaser.join();
    // Checked straight after the delete, without waiting: the destructor returns only when the run
    // has ended and the document is idle again. Of the eight pages requested, only the first was
    // deleted.
    QCOMPARE(m_document->GetState(), std::int32_t(KDocStateIdle));
    QCOMPARE(pagesLeft(m_document.get()), (QVector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

FOLIO_TEST_MAIN(tst_DeletePagesTask)
#include "tst_deletepagestask.moc"
