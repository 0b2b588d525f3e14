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
