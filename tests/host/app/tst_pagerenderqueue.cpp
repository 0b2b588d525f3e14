// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpagerenderqueue.h"

#include "foliotest.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The worker-thread page drawing behind the thumbnails and the page view.
class tst_PageRenderQueue : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot once for each row added by the slot of the same name ending in _data,
    // and does not run the _data slot as a test of its own.
    void drawsPagesToFitTheBox_data();
    void drawsPagesToFitTheBox();
    void drawsPagesAtTheSizeAskedFor();
    void deliversOnTheGuiThread();
    void asksOnceForAPageOnItsWay();
    void keepsOnlyTheNewestRequests();
    void droppedPagesCanBeAskedForAgain();
    void clearDropsWaitingRequests();
    void reportsFilesItCannotOpen();
    void reportsPagesOutOfRange();
    void stopsWithRequestsWaiting();
    void drawsAnEncryptedFileWithItsPassword_data();
    void drawsAnEncryptedFileWithItsPassword();
    void asksItsSourceOnlyWhenAPageIsWanted();
    void waitsForABusySource();
    void failsPagesWithoutASource();
    void drawsOnlyWhileItsWidgetShows();
    void retiringDoesNotWaitForItsWorkers();

private:
    // The tests draw pages up to index 9 of this file and count on index 500 being out of range,
    // so a replacement needs at least ten pages and no more than 500.
    static QString sample() { return foliotest::dataFile(QStringLiteral("sample.pdf")); }
};

namespace {

// The pointer returned is not null, but its bytes stay empty when the file cannot be opened. A
// test that would pass for the wrong reason with empty bytes has to check them first.
KPdfStateSnapshotPtr sampleInMemory()
{
    QFile file(foliotest::dataFile(QStringLiteral("sample.pdf")));
    auto state = std::make_shared<KPdfStateSnapshot>();
    if (file.open(QIODevice::ReadOnly))
        state->bytes = file.readAll();
    return state;
}

} // namespace

// Headless runs make queues no one draws from: they must not make the document write its state.
void tst_PageRenderQueue::asksItsSourceOnlyWhenAPageIsWanted()
{
    // The source lambdas below capture this and the counter by reference. Locals are destroyed in
    // reverse order, so declaring both before the queues keeps them alive until the queues'
    // workers have ended.
    const KPdfStateSnapshotPtr state = sampleInMemory();
    QVERIFY(!state->bytes.isEmpty());
    // Atomic because the source runs on a worker thread while the test reads the count on this
    // one.
    std::atomic<int> asked{0};
    {
        // The inner scope ends the idle queue before the count is read, so a call to the source
        // while it starts, waits or shuts down would show up as a count above 0.
        KPageRenderQueue idle(
            [&](bool*) {
                ++asked;
                return state;
            },
            QSize(60, 80), 3, 8);
    }
    QCOMPARE(asked.load(), 0);

    KPageRenderQueue queue(
        [&](bool*) {
            ++asked;
            return state;
        },
        QSize(60, 80), 3, 8);
    QSignalSpy rendered(&queue, &KPageRenderQueue::pageRendered);
    for (int page = 0; page < 6; ++page)
        queue.request(page);
    // The macro processes events while it waits. A plain sleep would not do, because the pages are
    // delivered through this thread's event loop.
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 6, 10000);
    // One state for all workers.
    QCOMPARE(asked.load(), 1);
}

void tst_PageRenderQueue::waitsForABusySource()
{
    const KPdfStateSnapshotPtr state = sampleInMemory();
    std::atomic<int> asked{0};
    KPageRenderQueue queue(
        [&](bool* busy) {
            // The first two calls answer busy and the third gives the state.
            if (++asked < 3) {
                *busy = true;
                // A null state with busy set means "ask again later". A null state without it is a
                // failure, as failsPagesWithoutASource() checks.
                return KPdfStateSnapshotPtr();
            }
            return state;
        },
        QSize(60, 80), 2, 8);
    QSignalSpy rendered(&queue, &KPageRenderQueue::pageRendered);
    QSignalSpy failed(&queue, &KPageRenderQueue::pageFailed);
    queue.request(0);
    queue.request(1);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 2, 10000);
    QCOMPARE(failed.count(), 0);
    // Two busy answers and one state make three calls, so the state from the third call served
    // both pages and both workers.
    QCOMPARE(asked.load(), 3);

    // A source that stays busy does not hold up the queue's end.
    KPageRenderQueue stuck(
        [](bool* busy) {
            *busy = true;
            return KPdfStateSnapshotPtr();
        },
        QSize(60, 80), 2, 8);
    // Both queues end as the function returns, this one first and with page 0 still unanswered.
    // The test finishing at all is the check: a destructor that waited for a state would hang
    // here.
    stuck.request(0);
}

void tst_PageRenderQueue::failsPagesWithoutASource()
{
    // Busy is left alone, so the null state is final and the page has to fail instead of being
    // tried again.
    KPageRenderQueue queue([](bool*) { return KPdfStateSnapshotPtr(); }, QSize(60, 80), 1, 8);
    QSignalSpy failed(&queue, &KPageRenderQueue::pageFailed);
    queue.request(2);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    // pageFailed carries the page number first and then a message, which must not be empty.
    QCOMPARE(failed.first().at(0).toInt(), 2);
    QVERIFY(!failed.first().at(1).toString().isEmpty());
}

void tst_PageRenderQueue::drawsOnlyWhileItsWidgetShows()
{
    std::atomic<int> asked{0};
    const KPdfStateSnapshotPtr state = sampleInMemory();
    KPageRenderQueue queue(
        [&](bool*) {
            ++asked;
            return state;
        },
        QSize(60, 80), 2, 8);
    QWidget widget;
    // The widget has not been shown yet, so following it suspends the queue at once, before any
    // page is requested.
    queue.followVisibility(&widget);
    QVERIFY(queue.isSuspended());
    QSignalSpy rendered(&queue, &KPageRenderQueue::pageRendered);
    queue.request(0);
    queue.request(1);
    // A suspended queue still takes requests. It keeps them pending and draws them when it
    // resumes.
    QVERIFY(queue.isPending(0));
    widget.show();
    // The state is checked right after show(), with no waiting, so the queue has to change it
    // during that call.
    QVERIFY(!queue.isSuspended());
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 2, 10000);
    widget.hide();
    QVERIFY(queue.isSuspended());
}

void tst_PageRenderQueue::drawsAnEncryptedFileWithItsPassword_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("drawn");
    QTest::addRow("user password") << QByteArray("secret") << true;
    // Either of the two passwords set on the file has to open it.
    QTest::addRow("owner password") << QByteArray("owner") << true;
    QTest::addRow("none") << QByteArray() << false;
    QTest::addRow("wrong") << QByteArray("guess") << false;
}

void tst_PageRenderQueue::drawsAnEncryptedFileWithItsPassword()
{
    QFETCH(QByteArray, password);
    QFETCH(bool, drawn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("secret.pdf"));
    QProcess qpdf;
    // The arguments are the user password, the owner password and the key length in bits; "--"
    // ends the encryption options, and the input and output files follow. The test needs qpdf to
    // be found on the search path.
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"),
                QStringLiteral("256"), QStringLiteral("--"), sample(), file});
    // This also fails when qpdf could not be started, so the exit code below is read only from a
    // run that ended.
    QVERIFY(qpdf.waitForFinished(30000));
    QCOMPARE(qpdf.exitCode(), 0);

    KPageRenderQueue queue(file, QSize(60, 80), 1, 8, nullptr, password);
    QSignalSpy rendered(&queue, &KPageRenderQueue::pageRendered);
    QSignalSpy failed(&queue, &KPageRenderQueue::pageFailed);
    queue.request(0);
    // Waiting for the sum lets either outcome end the wait, so a wrong one fails in the next
    // comparison without using up the ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count() + failed.count(), 1, 10000);
    // Since the sum is 1, nothing drawn means exactly one failure, which is what makes
    // failed.first() valid below.
    QCOMPARE(rendered.count(), drawn ? 1 : 0);
    // Nor does the failure repeat the password.
    if (!drawn && !password.isEmpty())
        QVERIFY(!failed.first().at(1).toString().contains(QString::fromUtf8(password)));
}

// In all three boxes the height limits a portrait page. In 120 by 160 the scale is 160 / 842,
// which gives about 113 by 160.
void tst_PageRenderQueue::drawsPagesToFitTheBox_data()
{
    QTest::addColumn<QSize>("box");
    // The sample's pages are A4 portrait.
    QTest::addRow("portrait box") << QSize(120, 160);
    // The scale is 200 / 842, so the page comes out about 141 by 200.
    QTest::addRow("square box") << QSize(200, 200);
    // About 71 by 100: most of the box's width stays unused, and the image must not be stretched
    // or padded to fill it.
    QTest::addRow("landscape box") << QSize(300, 100);
}

void tst_PageRenderQueue::drawsPagesToFitTheBox()
{
    QFETCH(QSize, box);
    KPageRenderQueue queue(sample(), box, 1, 8);
    QSignalSpy rendered(&queue, &KPageRenderQueue::pageRendered);
    queue.request(2);
    // wait() reports only a signal emitted while it runs. That is enough here because delivery
    // needs the event loop, which does not run between request() and this line.
    QVERIFY(rendered.wait(10000));
    QCOMPARE(rendered.first().at(0).toInt(), 2);
    const QImage image = rendered.first().at(1).value<QImage>();
    // This has to come before the shape check, which divides by the image's height.
    QVERIFY(!image.isNull());
    QVERIFY2(image.width() <= box.width() && image.height() <= box.height(),
             qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
    // One side fills the box (within rounding), and the page keeps its shape.
    QVERIFY(image.width() >= box.width() - 2 || image.height() >= box.height() - 2);
    // 595 / 842 is about 0.707. On an image 100 pixels high one pixel of width changes the ratio
    // by 0.01, so 0.05 leaves room for rounding but not for a distorted page.
    QVERIFY(qAbs(double(image.width()) / image.height() - 595.0 / 842.0) < 0.05);
}

// The page view asks for each page at the size it shows it: one request per size, whatever the
// box, delivered as pageDrawn with the size asked for.
void tst_PageRenderQueue::drawsPagesAtTheSizeAskedFor()
{
    // The box is far smaller than the sizes requested, so an image drawn to the box could not pass
    // the size check below.
    KPageRenderQueue queue(sample(), QSize(60, 80), 2, 8);
    QSignalSpy drawn(&queue, &KPageRenderQueue::pageDrawn);
    QSignalSpy rendered(&queue, &KPageRenderQueue::pageRendered);
    queue.request(1, 400);
    queue.request(1, 800);
    queue.request(1, 800);
    // Page and size together identify a request: page 1 at 400 and at 800 are two, and the second
    // 800 joins the first. No events have run yet, so nothing can have been delivered and both are
    // still pending even if a worker has begun.
    QCOMPARE(queue.requestedCount(), 2);
    QVERIFY(queue.isPending(1, 400) && queue.isPending(1, 800));
    // A request without a size is a separate one, and none was made for this page.
    QVERIFY(!queue.isPending(1));
    QTRY_COMPARE_WITH_TIMEOUT(drawn.count(), 2, 10000);
    QCOMPARE(rendered.count(), 0);
    // qAsConst keeps the loop from detaching the spy's list.
    for (const QList<QVariant>& args : qAsConst(drawn)) {
        QCOMPARE(args.at(0).toInt(), 1);
        // The two sizes may arrive in either order, so each image is compared with the size
        // delivered alongside it.
        const int side = args.at(1).toInt();
        const QImage image = args.at(2).value<QImage>();
        // A4 portrait: the height is the longer side.
        QVERIFY2(std::abs(image.height() - side) <= 1, qPrintable(QString::number(image.height())));
        QCOMPARE(image.format(), QImage::Format_RGB32);
    }
    QVERIFY(!queue.isPending(1, 400) && !queue.isPending(1, 800));
}

void tst_PageRenderQueue::deliversOnTheGuiThread()
{
    KPageRenderQueue queue(sample(), QSize(60, 80), 2, 8);
    QThread* deliveredOn = nullptr;
    // A direct connection runs the lambda in whichever thread emits the signal. The default
    // connection would move the call to this object's thread and so hide an emission from a
    // worker.
    connect(
        &queue, &KPageRenderQueue::pageRendered, this,
        [&deliveredOn](int, const QImage&) { deliveredOn = QThread::currentThread(); },
        Qt::DirectConnection);
    queue.request(0);
    QTRY_VERIFY_WITH_TIMEOUT(deliveredOn != nullptr, 10000);
    QCOMPARE(deliveredOn, QCoreApplication::instance()->thread());
}

void tst_PageRenderQueue::asksOnceForAPageOnItsWay()
{
    KPageRenderQueue queue(sample(), QSize(60, 80), 2, 8);
    QSignalSpy rendered(&queue, &KPageRenderQueue::pageRendered);
    queue.request(1);
    queue.request(1);
    QVERIFY(queue.isPending(1));
    // The second request joined the first and was not counted.
    QCOMPARE(queue.requestedCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 1, 10000);
    QVERIFY(!queue.isPending(1));
    // Delivered: asking again draws again (the cache is the model's business).
    queue.request(1);
    // The count is a running total of requests taken, not of those waiting, so it goes on from 1
    // to 2.
    QCOMPARE(queue.requestedCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 2, 10000);
}

void tst_PageRenderQueue::keepsOnlyTheNewestRequests()
{
    KPageRenderQueue queue(sample(), QSize(60, 80), 1, 3);
    QSignalSpy rendered(&queue, &KPageRenderQueue::pageRendered);
    // Suspending comes before the requests; otherwise the worker could take an early page before
    // later ones push it out.
    queue.setSuspended(true);
    for (int page = 0; page < 10; ++page)
        queue.request(page);
    // With room for three, each request after the third drops the oldest one waiting: ten requests
    // leave 7, 8 and 9.
    for (int page = 0; page < 7; ++page)
        QVERIFY2(!queue.isPending(page), qPrintable(QString::number(page)));
    for (int page = 7; page < 10; ++page)
        QVERIFY(queue.isPending(page));
    // There is only one worker, so the order of delivery is the order of drawing. With two workers
    // the checks below could fail by chance.
    queue.setSuspended(false);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 3, 10000);
    // Newest first.
    QCOMPARE(rendered.at(0).at(0).toInt(), 9);
    QCOMPARE(rendered.at(1).at(0).toInt(), 8);
    QCOMPARE(rendered.at(2).at(0).toInt(), 7);
}

void tst_PageRenderQueue::droppedPagesCanBeAskedForAgain()
{
    KPageRenderQueue queue(sample(), QSize(60, 80), 1, 1);
    QSignalSpy rendered(&queue, &KPageRenderQueue::pageRendered);
    queue.setSuspended(true);
    queue.request(0);
    queue.request(1); // drops 0
    QVERIFY(!queue.isPending(0));
    queue.request(0); // drops 1
    QVERIFY(queue.isPending(0));
    // Dropped requests stay in the total: 0, 1 and 0 again make three, although only the last is
    // still waiting.
    QCOMPARE(queue.requestedCount(), 3);
    queue.setSuspended(false);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 1, 10000);
    QCOMPARE(rendered.first().at(0).toInt(), 0);
}

void tst_PageRenderQueue::clearDropsWaitingRequests()
{
    KPageRenderQueue queue(sample(), QSize(60, 80), 1, 8);
    QSignalSpy rendered(&queue, &KPageRenderQueue::pageRendered);
    queue.setSuspended(true);
    queue.request(3);
    queue.request(4);
    queue.clear();
    QVERIFY(!queue.isPending(3));
    QVERIFY(!queue.isPending(4));
    // Clearing must leave the queue usable, so a new request after it is still drawn.
    queue.request(5);
    queue.setSuspended(false);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 1, 10000);
    QCOMPARE(rendered.first().at(0).toInt(), 5);
}

void tst_PageRenderQueue::reportsFilesItCannotOpen()
{
    KPageRenderQueue queue(foliotest::dataFile(QStringLiteral("no-such-file.pdf")), QSize(60, 80),
                           1, 8);
    QSignalSpy failed(&queue, &KPageRenderQueue::pageFailed);
    queue.request(0);
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().at(0).toInt(), 0);
    QVERIFY(!failed.first().at(1).toString().isEmpty());
    // A failure ends the request just as a delivery does. A page left pending here would swallow
    // later requests for it.
    QVERIFY(!queue.isPending(0));
}

void tst_PageRenderQueue::reportsPagesOutOfRange()
{
    KPageRenderQueue queue(sample(), QSize(60, 80), 1, 8);
    QSignalSpy failed(&queue, &KPageRenderQueue::pageFailed);
    // request() takes the number as it is. The failure arrives later through pageFailed, with the
    // same number.
    queue.request(500);
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().at(0).toInt(), 500);
}

void tst_PageRenderQueue::stopsWithRequestsWaiting()
{
    int delivered = 0;
    {
        // With room for 64 requests none of the twelve is dropped, and three workers on a larger
        // box are likely to be in the middle of drawing when the scope ends.
        KPageRenderQueue queue(sample(), QSize(300, 400), 3, 64);
        connect(&queue, &KPageRenderQueue::pageRendered, this, [&delivered] { ++delivered; });
        for (int page = 0; page < 12; ++page)
            queue.request(page);
    } // joins the workers; what they drew goes with the queue
    // Runs whatever the workers may have posted before they ended; a delivery that outlived its
    // queue would be counted here.
    QCoreApplication::processEvents();
    QCOMPARE(delivered, 0);
}

// A worker held in its source stands for one parsing or freeing a large state: retire() returns
// while it is held, nothing more is delivered, and the queue goes once the worker has ended.
void tst_PageRenderQueue::retiringDoesNotWaitForItsWorkers()
{
    const KPdfStateSnapshotPtr state = sampleInMemory();
    // Guards inSource and released, which the worker and the test both read or write. The flag for
    // leaving the source is atomic because the test reads it without the lock.
    std::mutex mutex;
    std::condition_variable wake;
    bool inSource = false;
    bool released = false;
    std::atomic<bool> left{false};
    // Created without a parent and not deleted by the test: after retire() the queue has to delete
    // itself.
    auto* queue = new KPageRenderQueue(
        [&](bool*) {
            std::unique_lock<std::mutex> lock(mutex);
            inSource = true;
            wake.notify_all();
            // Bounded, so a failing test still ends.
            wake.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
            left = true;
            return state;
        },
        QSize(60, 80), 2, 8);
    // Turns null when the queue is destroyed, which lets the test watch for its end without
    // touching a dead object.
    QPointer<KPageRenderQueue> alive(queue);
    QSignalSpy rendered(queue, &KPageRenderQueue::pageRendered);
    QSignalSpy failed(queue, &KPageRenderQueue::pageFailed);
    queue->request(0);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waiting releases the mutex, so the worker can get in and set the flag. Only then is it
        // certain that retire() is called with a worker inside the source. The predicate also
        // covers a worker that got there first.
        QVERIFY(wake.wait_for(lock, std::chrono::seconds(10), [&] { return inSource; }));
    }
    queue->retire();
    // The worker is still held, so retire() returned without waiting for it.
    QVERIFY(!left);
    QVERIFY(queue->isRetired());
    // A request made after retiring has to come to nothing; the counts at the end cover page 1 as
    // well as page 0.
    queue->request(1);
    QCoreApplication::processEvents();
    QVERIFY(alive);
    {
        // The flag is changed under the lock so that the worker cannot miss it between testing the
        // predicate and going to sleep.
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    wake.notify_all();
    QTRY_VERIFY_WITH_TIMEOUT(!alive, 10000);
    // Read once the queue is gone, when nothing more can arrive. The worker did get a state for
    // page 0, yet neither an image nor a failure came out.
    QCOMPARE(rendered.count(), 0);
    QCOMPARE(failed.count(), 0);
}

// The include below brings in the meta-object code, which is needed here because the Q_OBJECT
// class is declared in this source file and not in a header.
FOLIO_TEST_MAIN(tst_PageRenderQueue)
#include "tst_pagerenderqueue.moc"
