// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"

#include "khostapplication.h"
#include "tasks/kpdfpageoperataskbase.h"
#include "tasks/ktqsync.h"

#include <QThread>
#include <QVector>

#include <atomic>

namespace {
// Runs a scripted page operation on a real host pool and checks its percentages, end signals,
// pause and cancel. A start posts the task, a worker enters Run, the host call reports its steps
// through the callback, and the outcome becomes one end signal. The signals of a run reach the
// Receiver through the event loop, so tests compare them with the QTRY macros, which keep that
// loop going. A start finds the host through the core application, which init must therefore set
// first.
constexpr std::int32_t kTimeoutMs = 10000;

using Report = QPair<int, int>;

// A page operation whose host call the test scripts: it may wait for a release, goes through
// `units` steps with the pause and cancel checks between them, and returns `status`.
class ScriptedTask : public KPdfPageOperaTaskBase
{
    Q_OBJECT
public:
    using KPdfPageOperaTaskBase::KPdfPageOperaTaskBase;
    // A worker may still be inside hostCall and using this class's members, so the wait for it
    // belongs here and not in the base destructor, which runs after they are gone. The gate opens
    // first; otherwise a gated call would hold up the wait until its timeout.
    ~ScriptedTask() override
    {
        release.set();
        cancelAndWait();
    }

    bool start(int units)
    {
        return post(KHostAccess::current(), [this, units] {
            // A percent is reported only when it is above the last one, so without this a second
            // run after a full 100 would report nothing.
            resetPercent();
            m_units = units;
        });
    }

    // Runs on a pool worker and turns the outcome into one signal. The return value is 0 even
    // after a failure or a cancel, because the signal alone carries the result.
    std::int32_t Run() override
    {
        switch (runHostCall([this] { return hostCall(); })) {
        case Outcome::Succeeded:
            emit operationDone(true);
            break;
        case Outcome::Cancelled:
            emit operationCancelled();
            break;
        case Outcome::Failed:
            emit operationDone(false);
            break;
        }
        return 0;
    }

    // Plain fields that the worker reads without a lock, so set them before start.
    HRESULT status = S_OK;
    bool gated = false;
    std::atomic<int> hostCalls{0};
    // Neither event is ever reset: this one marks only the first entry into the host call, and
    // once release is set, later runs pass the gate even with gated still true.
    KTQManualResetEvent inHostCall;
    KTQManualResetEvent release;

signals:
    void progressUpdate(int percent);
    void operationDone(bool ok);
    void operationCancelled();

protected:
    // Called on the thread that reported the progress: the worker during a run, the test's own
    // thread when a test calls onProgress itself.
    void progressPercent(int percent) override { emit progressUpdate(percent); }

private:
    HRESULT hostCall()
    {
        ++hostCalls;
        inHostCall.set();
        if (gated)
            release.wait(kTimeoutMs);
        IKPagesOperaCallback* cb = callback();
        for (int unit = 1; unit <= m_units; ++unit) {
            // The pause comes before the cancel check because a cancel also lifts the pause. The
            // woken worker then sees the cancel at once; in the other order it would still report
            // one more unit.
            cb->waitIfPaused();
            if (cb->isCanceled())
                return E_ABORT;
            cb->onProgress(unit, m_units);
        }
        return status;
    }

    int m_units = 0;
};

// Collects a task's signals on the GUI thread.
class Receiver : public QObject
{
public:
    explicit Receiver(ScriptedTask* task)
    {
        connect(task, &ScriptedTask::progressUpdate, this, [this](int percent) {
            percents.append(percent);
            // Once false it stays false, so a single delivery on a wrong thread is enough to fail
            // the check.
            onGuiThread = onGuiThread && QThread::currentThread() == thread();
        });
        connect(task, &ScriptedTask::operationDone, this, [this](bool ok) { results.append(ok); });
        connect(task, &ScriptedTask::operationCancelled, this, [this] { ++cancels; });
    }
    QVector<int> percents;
    QVector<bool> results;
    int cancels = 0;
    bool onGuiThread = true;
};
} // namespace

class tst_PageOperaTaskBase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void percentRisesOnlyOncePerValue_data();
    void percentRisesOnlyOncePerValue();
    void doesNotCountReferences();
    void postsToTheHostPoolAndStartsIt();
    void endSignalFollowsTheHostStatus_data();
    void endSignalFollowsTheHostStatus();
    void progressArrivesQueuedOnTheGuiThread();
    void startWhileRunningPostsNothing();
    void withoutPdfApplicationNothingIsPosted();
    void cancelReleasesAPausedHostCall();

private:
    KComPtr<KHostApplication> m_host;
};

void tst_PageOperaTaskBase::init()
{
    m_host = KHostApplication::create();
    m_host->threadPoolData()->maxWorkers = 2;
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_host.get());
}

void tst_PageOperaTaskBase::cleanup()
{
    // Detached first, so that nothing can look the host up while it shuts down.
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    if (m_host)
        QVERIFY(m_host->shutdownThreadPool());
    m_host.reset();
}

void tst_PageOperaTaskBase::percentRisesOnlyOncePerValue_data()
{
    QTest::addColumn<QVector<Report>>("reports");
    QTest::addColumn<QVector<int>>("percents");
    // Fractions are dropped, so 1 of 3 is 33 and 2 of 3 is 66. The repeated 33 is below the 100
    // already reached and is not reported.
    QTest::addRow("thirds, then a repeat")
        << QVector<Report>{{1, 3}, {2, 3}, {3, 3}, {1, 3}} << QVector<int>{33, 66, 100};
    QTest::addRow("nothing done yet") << QVector<Report>{{0, 10}} << QVector<int>{};
    QTest::addRow("total of zero") << QVector<Report>{{0, 0}, {5, 0}} << QVector<int>{};
    // 1 of 200 is half a percent and counts as 0, 2 gives 1, 3 gives 1 again and 4 gives 2, so
    // four reports yield two signals.
    QTest::addRow("steps below one percent")
        << QVector<Report>{{1, 200}, {2, 200}, {3, 200}, {4, 200}} << QVector<int>{1, 2};
    QTest::addRow("falling report ignored")
        << QVector<Report>{{9, 10}, {5, 10}, {10, 10}} << QVector<int>{90, 100};
    // 19999 of 20000 is 99.995 percent and stays 99: 100 appears only when all the pages are done.
    QTest::addRow("many pages") << QVector<Report>{{1, 20000}, {19999, 20000}, {20000, 20000}}
                                << QVector<int>{99, 100};
}

void tst_PageOperaTaskBase::percentRisesOnlyOncePerValue()
{
    QFETCH(QVector<Report>, reports);
    QFETCH(QVector<int>, percents);

    ScriptedTask task;
    QVector<int> seen;
    connect(&task, &ScriptedTask::progressUpdate, this, [&](int p) { seen.append(p); });
    for (const Report& r : reports)
        task.onProgress(r.first, r.second);
    QCOMPARE(seen, percents);
    QCOMPARE(task.lastPercent(), percents.isEmpty() ? 0 : percents.last());
}

void tst_PageOperaTaskBase::doesNotCountReferences()
{
    ScriptedTask task;
    IKPagesOperaCallback* cb = task.callback();
    void* object = nullptr;
    QCOMPARE(cb->QueryInterface(kiidOf<IUnknown>(), &object), E_NOTIMPL);
    // The answers are fixed and no count is kept, since the task's owner, here the stack, decides
    // its lifetime.
    QCOMPARE(cb->AddRef(), ULONG(2));
    QCOMPARE(cb->Release(), ULONG(1));
}

void tst_PageOperaTaskBase::postsToTheHostPoolAndStartsIt()
{
    ScriptedTask task;
    Receiver receiver(&task);
    QCOMPARE(m_host->IsThreadPoolRunning(), 0);

    QVERIFY(task.start(2));
    QCOMPARE(m_host->IsThreadPoolRunning(), 1);
    QTRY_COMPARE(receiver.results, QVector<bool>{true});
    // The end signal is emitted inside Run, so the task can still count as running when the result
    // arrives; hence a second wait.
    QTRY_VERIFY(!task.isRunning());
    QCOMPARE(task.hostCalls.load(), 1);
    QCOMPARE(m_host->threadPoolData()->createdWorkers, 1);
}

void tst_PageOperaTaskBase::endSignalFollowsTheHostStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QVector<bool>>("results");
    QTest::addColumn<int>("cancels");
    QTest::addRow("success") << int(S_OK) << false << QVector<bool>{true} << 0;
    QTest::addRow("positive status") << int(S_FALSE) << false << QVector<bool>{true} << 0;
    QTest::addRow("failure") << int(E_FAIL) << false << QVector<bool>{false} << 0;
    // The host call would return S_OK, but the cancel comes while the gate holds it, so its first
    // step returns E_ABORT instead and only the cancel signal follows.
    QTest::addRow("cancelled by the user") << int(S_OK) << true << QVector<bool>{} << 1;
}

void tst_PageOperaTaskBase::endSignalFollowsTheHostStatus()
{
    QFETCH(int, status);
    QFETCH(bool, cancel);
    QFETCH(QVector<bool>, results);
    QFETCH(int, cancels);

    ScriptedTask task;
    task.status = status;
    task.gated = true;
    Receiver receiver(&task);
    QVERIFY(task.start(3));
    QVERIFY(task.inHostCall.wait(kTimeoutMs));
    if (cancel)
        task.cancelTask();
    task.release.set();

    // Waits for the sum so that either signal ends the wait; the two compares then tell which one
    // came.
    QTRY_COMPARE(receiver.results.size() + receiver.cancels, 1);
    QCOMPARE(receiver.results, results);
    QCOMPARE(receiver.cancels, cancels);
}

void tst_PageOperaTaskBase::progressArrivesQueuedOnTheGuiThread()
{
    ScriptedTask task;
    Receiver receiver(&task);
    QVERIFY(task.start(4));
    QTRY_COMPARE(receiver.results, QVector<bool>{true});
    // Complete once the result is there, because queued signals from one thread to one receiver
    // arrive in the order they were emitted.
    QCOMPARE(receiver.percents, (QVector<int>{25, 50, 75, 100}));
    QVERIFY(receiver.onGuiThread);
}

void tst_PageOperaTaskBase::startWhileRunningPostsNothing()
{
    ScriptedTask task;
    task.gated = true;
    Receiver receiver(&task);
    QVERIFY(task.start(1));
    QVERIFY(task.inHostCall.wait(kTimeoutMs));
    QVERIFY(task.isRunning());

    // The gate is still closed, so the first run cannot have ended before this second start.
    QVERIFY(!task.start(1));
    task.release.set();
    QTRY_COMPARE(receiver.results, QVector<bool>{true});
    QTRY_VERIFY(!task.isRunning());
    QCOMPARE(task.hostCalls.load(), 1);

    // Once finished it may be started again.
    QVERIFY(task.start(1));
    QTRY_COMPARE(receiver.results, (QVector<bool>{true, true}));
    QCOMPARE(task.hostCalls.load(), 2);
}

void tst_PageOperaTaskBase::withoutPdfApplicationNothingIsPosted()
{
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    ScriptedTask task;
    QVERIFY(!task.start(1));
    QVERIFY(!task.isRunning());
    QCOMPARE(m_host->IsThreadPoolRunning(), 0);
    QCOMPARE(m_host->threadPoolData()->manager, nullptr);
}

void tst_PageOperaTaskBase::cancelReleasesAPausedHostCall()
{
    ScriptedTask task;
    Receiver receiver(&task);
    // Paused before the start, so the pause has to survive it. inHostCall is set ahead of the
    // first pause check, so the worker may not be blocked yet when the cancel comes; either way it
    // sees the cancel before its first report, and no percent arrives.
    task.pause();
    QVERIFY(task.start(5));
    QVERIFY(task.inHostCall.wait(kTimeoutMs));
    QVERIFY(task.isRunning());

    task.cancelTask();
    QTRY_COMPARE(receiver.cancels, 1);
    QVERIFY(receiver.percents.isEmpty());
    QVERIFY(task.isCanceled());
    QTRY_VERIFY(!task.isRunning());
}

FOLIO_TEST_MAIN(tst_PageOperaTaskBase)
#include "tst_pageoperataskbase.moc"
