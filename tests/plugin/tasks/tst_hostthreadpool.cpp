// SPDX-License-Identifier: AGPL-3.0-or-later
#include "testtasks.h"

#include "foliotest.h"

#include "khostapplication.h"
#include "ksettings.h"

using namespace tasktest;

// Checks how a host application hands out, configures, starts and stops its thread pool, through
// the host object and through the IKPdfApplication interface. Each test creates its own host, so
// pool data and the running mark do not carry over; what tests do share is the stored worker
// limit, which cleanup removes. Tests that run tasks wait on the tasks' events before they look at
// the pool's counters.
class tst_HostThreadPool : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void handsOutOnePoolPerApplication();
    void readsTheWorkerLimitFromTheSettings_data();
    void readsTheWorkerLimitFromTheSettings();
    void startMarksThePoolRunning();
    void injectedProcessorCountBoundsTheWorkers();
    void shutdownJoinsThePoolThreads();
};

// Qt Test calls this after each data row too, so a limit stored by one row cannot reach the host
// of the next.
void tst_HostThreadPool::cleanup()
{
    KSettings s;
    s.remove(QStringLiteral("ThreadPool/maxWorkers"));
}

void tst_HostThreadPool::handsOutOnePoolPerApplication()
{
    KComPtr<KHostApplication> host = KHostApplication::create();
    KComPtr<KHostApplication> other = KHostApplication::create();
    IKPdfApplication* pdfApp = host.get();
    CTQ_ThreadPool* pool = pdfApp->GetThreadPool();
    QVERIFY(pool);
    QCOMPARE(pdfApp->GetThreadPool(), pool);
    QCOMPARE(pool->data(), host->threadPoolData());
    QVERIFY(static_cast<IKPdfApplication*>(other.get())->GetThreadPool() != pool);
}

void tst_HostThreadPool::readsTheWorkerLimitFromTheSettings_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("maxWorkers");
    QTest::addRow("unset") << QVariant() << 0;
    QTest::addRow("three") << QVariant(3) << 3;
    // A stored 0 gives the same limit as no setting; with 0 the processor count bounds the
    // workers.
    QTest::addRow("processors") << QVariant(0) << 0;
}

void tst_HostThreadPool::readsTheWorkerLimitFromTheSettings()
{
    QFETCH(QVariant, setting);
    QFETCH(int, maxWorkers);
    {
        KSettings s;
        if (setting.isValid())
            s.setValue(QStringLiteral("ThreadPool/maxWorkers"), setting);
        else
            s.remove(QStringLiteral("ThreadPool/maxWorkers"));
        // Written out before the host is created, since the limit is expected in its pool data
        // right after creation.
        s.sync();
    }
    KComPtr<KHostApplication> host = KHostApplication::create();
    QCOMPARE(host->threadPoolData()->maxWorkers, maxWorkers);
}

void tst_HostThreadPool::startMarksThePoolRunning()
{
    KComPtr<KHostApplication> host = KHostApplication::create();
    int started = 0;
    host->setThreadPoolStarter([&] { ++started; });
    QCOMPARE(host->IsThreadPoolRunning(), 0);
    QCOMPARE(host->StartThreadPool(), S_OK);
    QCOMPARE(host->IsThreadPoolRunning(), 1);
    QCOMPARE(started, 1);
    // No thread was made: the pool's threads start with the first task.
    QCOMPARE(host->threadPoolData()->manager, nullptr);
    QVERIFY(host->shutdownThreadPool());
    QCOMPARE(host->IsThreadPoolRunning(), 0);
}

void tst_HostThreadPool::injectedProcessorCountBoundsTheWorkers()
{
    // The tasks outlive the host, whose destructor stops the pool should a check fail.
    CountingTask a(true), b(true), c;
    KComPtr<KHostApplication> host = KHostApplication::create();
    // 0 leaves the bound to the processor count, and the override of 2 makes the result
    // independent of the machine.
    host->threadPoolData()->maxWorkers = 0;
    host->setThreadPoolProcessorCount(2);
    CTQ_ThreadPool* pool = host->GetThreadPool();

    QCOMPARE(pool->AddTask(&a), 0);
    // Once a has started it occupies the first worker until its release, so b needs a second one.
    // With both held, c finds the bound of 2 reached and stays queued: two workers created, no
    // Prepare on c.
    QVERIFY(a.started.wait(kTimeoutMs));
    QCOMPARE(pool->AddTask(&b), 0);
    QVERIFY(b.started.wait(kTimeoutMs));
    QCOMPARE(pool->AddTask(&c), 0);
    QCOMPARE(host->threadPoolData()->createdWorkers, 2);
    QCOMPARE(c.prepares.load(), 0);

    a.release.set();
    b.release.set();
    QVERIFY(c.finished.wait(kTimeoutMs));
    QVERIFY(host->shutdownThreadPool());
}

void tst_HostThreadPool::shutdownJoinsThePoolThreads()
{
    CountingTask task;
    KComPtr<KHostApplication> host = KHostApplication::create();
    host->StartThreadPool();
    QCOMPARE(host->GetThreadPool()->AddTask(&task), 0);
    QVERIFY(task.finished.wait(kTimeoutMs));
    QVERIFY(host->threadPoolData()->stopThreads);

    QVERIFY(host->shutdownThreadPool());
    // A null manager and an empty idle list show that the threads are gone from the pool's
    // records, not merely told to stop.
    QCOMPARE(host->threadPoolData()->manager, nullptr);
    QVERIFY(host->threadPoolData()->idleWorkers.empty());
    QCOMPARE(host->IsThreadPoolRunning(), 0);
}

FOLIO_TEST_MAIN(tst_HostThreadPool)
#include "tst_hostthreadpool.moc"
