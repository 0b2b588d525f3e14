// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"

#include "ctq_threadpool.h"
#include "tasks/ktqsync.h"

#include <atomic>
#include <thread>

namespace {
constexpr std::int32_t kTimeoutMs = 10000;
}

class tst_KtqSync : public QObject
{
    Q_OBJECT

private slots:
    void semaphoreOfMaximumOneCoalescesReleases();
    void manualResetEventReleasesEveryWaiterUntilReset();
    void watchedWaitSeesASignalWithoutBlocking();
    void watchedWaitBlocksUntilALateSignal_data();
    void watchedWaitBlocksUntilALateSignal();
    void startGateHoldsTheThreadUntilResumed();
    void processorCountPrefersTheOverride();
};

void tst_KtqSync::semaphoreOfMaximumOneCoalescesReleases()
{
    KTQSemaphore semaphore(0, 1);
    QVERIFY(semaphore.release());
    QVERIFY(!semaphore.release());
    QCOMPARE(semaphore.count(), 1);
    semaphore.acquire();
    QCOMPARE(semaphore.count(), 0);
}

void tst_KtqSync::manualResetEventReleasesEveryWaiterUntilReset()
{
    KTQManualResetEvent event;
    QVERIFY(!event.wait(0));
    std::atomic<int> passed{0};
    KTQManualResetEvent allPassed;
    std::thread a([&] {
        event.wait();
        if (++passed == 2)
            allPassed.set();
    });
    std::thread b([&] {
        event.wait();
        if (++passed == 2)
            allPassed.set();
    });
    event.set();
    QVERIFY(allPassed.wait(kTimeoutMs));
    a.join();
    b.join();
    QVERIFY(event.wait(0));
    event.reset();
    QVERIFY(!event.isSet());
}

// Set before or while it watches: the wait returns having seen it, without blocking.
void tst_KtqSync::watchedWaitSeesASignalWithoutBlocking()
{
    KTQManualResetEvent event;
    event.set();
    QVERIFY(event.waitSpinningFirst(50));
    QVERIFY(event.waitSpinningFirst(0)); // already set: seen even without a watch

    // A watch long enough for another thread to set the event meanwhile.
    KTQManualResetEvent later;
    KTQManualResetEvent watching;
    std::atomic<bool> seen{false};
    std::thread waiter([&] {
        watching.set();
        seen = later.waitSpinningFirst(kTimeoutMs * 1000);
    });
    QVERIFY(watching.wait(kTimeoutMs));
    later.set();
    waiter.join();
    QVERIFY(seen.load());
    // Reset: the next wait has nothing to see.
    later.reset();
    QVERIFY(!later.isSet());
}

// A signal after the watch has ended wakes the blocked thread all the same.
void tst_KtqSync::watchedWaitBlocksUntilALateSignal_data()
{
    QTest::addColumn<int>("watchUs");
    QTest::addRow("no watch") << 0;
    QTest::addRow("short watch") << 20;
}

void tst_KtqSync::watchedWaitBlocksUntilALateSignal()
{
    QFETCH(int, watchUs);
    KTQManualResetEvent event;
    KTQManualResetEvent returned;
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        result = event.waitSpinningFirst(watchUs) ? 1 : 0;
        returned.set();
    });
    // Long past the watch: the waiter must be blocked by now, and stays so.
    QVERIFY(!returned.wait(50));
    event.set();
    QVERIFY(returned.wait(kTimeoutMs));
    waiter.join();
    QCOMPARE(result.load(), 0);
}

void tst_KtqSync::startGateHoldsTheThreadUntilResumed()
{
    KTQStartGate gate(1);
    KTQManualResetEvent through;
    std::thread t([&] {
        gate.pass();
        through.set();
    });
    QVERIFY(!through.isSet());
    QCOMPARE(gate.resume(), 1);
    QVERIFY(through.wait(kTimeoutMs));
    t.join();
    QCOMPARE(gate.resume(), 0);
    QCOMPARE(gate.suspend(), 0);
    QCOMPARE(gate.suspend(), 1);
}

void tst_KtqSync::processorCountPrefersTheOverride()
{
    CTQ_ThreadPoolData data;
    QVERIFY(ktqProcessorCount(&data) >= 1);
    data.processorCountOverride = 2;
    QCOMPARE(ktqProcessorCount(&data), 2);
}

FOLIO_TEST_MAIN(tst_KtqSync)
#include "tst_ktqsync.moc"
