// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"

#include "tasks/kpdfpagesoperacallback.h"
#include "tasks/ktqsync.h"

#include <atomic>
#include <thread>

namespace {
// Checks the pause and cancel state of the page operation callback, with a second thread in the
// role of the worker. The test pauses the callback, PausedWorker blocks in waitIfPaused, and a
// cancel or a resume lets it go. The pause must be set before the worker is made, or its thread
// could run straight through.
constexpr std::int32_t kTimeoutMs = 10000;
// Long enough for a worker that is not blocked to get through; only used to show a block.
constexpr std::int32_t kBlockedMs = 100;

// A worker that waits on the callback's pause, then records whether it saw a cancel.
class PausedWorker
{
public:
    explicit PausedWorker(KPdfPagesOperaCallBack& callback)
        : m_callback(callback), m_thread([this, &callback] {
              entered.set();
              callback.waitIfPaused();
              // Stored before returned is set, so a test that has waited for returned reads the
              // final value.
              sawCancel = callback.isCanceled();
              returned.set();
          })
    {
    }
    // Never leaves the thread blocked, even when a check failed.
    ~PausedWorker()
    {
        // Lifted before the join, which would otherwise wait forever on a thread that is still
        // paused.
        m_callback.setPaused(false);
        m_thread.join();
    }

    KTQManualResetEvent entered;
    KTQManualResetEvent returned;
    std::atomic<bool> sawCancel{false};

private:
    KPdfPagesOperaCallBack& m_callback;
    // Declared last, so the thread starts only after the events and the flag it uses have been
    // constructed.
    std::thread m_thread;
};
} // namespace

class tst_PagesOperaCallback : public QObject
{
    Q_OBJECT

private slots:
    void doesNotCountReferences();
    void pauseBlocksTheWorkerUntilCancel();
    void resumeReleasesTheWorkerUncancelled();
    void resumeWithoutPauseChangesNothing();
    void cancelLiftsThePauseAndStaysUntilReset();
};

void tst_PagesOperaCallback::doesNotCountReferences()
{
    KPdfPagesOperaCallBack callback;
    IKPagesOperaCallback* asInterface = &callback;
    // Starts out non-null so that the check below shows the failed query clearing it.
    void* object = &callback;
    QCOMPARE(asInterface->QueryInterface(kiidOf<IKPagesOperaCallback>(), &object), E_NOTIMPL);
    QCOMPARE(object, nullptr);
    QCOMPARE(asInterface->AddRef(), ULONG(2));
    QCOMPARE(asInterface->Release(), ULONG(1));
    // A second Release still answers 1: nothing counts down to a deletion.
    QCOMPARE(asInterface->Release(), ULONG(1));
}

void tst_PagesOperaCallback::pauseBlocksTheWorkerUntilCancel()
{
    KPdfPagesOperaCallBack callback;
    callback.setPaused(true);
    PausedWorker worker(callback);
    QVERIFY(worker.entered.wait(kTimeoutMs));
    // entered is set just before waitIfPaused, so only this wait running out shows that the worker
    // is held.
    QVERIFY(!worker.returned.wait(kBlockedMs));

    callback.cancel();
    QVERIFY(worker.returned.wait(kTimeoutMs));
    QVERIFY(worker.sawCancel);
    QVERIFY(callback.isCanceled());
    QVERIFY(!callback.isPaused());
}

void tst_PagesOperaCallback::resumeReleasesTheWorkerUncancelled()
{
    KPdfPagesOperaCallBack callback;
    callback.setPaused(true);
    PausedWorker worker(callback);
    QVERIFY(worker.entered.wait(kTimeoutMs));
    QVERIFY(!worker.returned.wait(kBlockedMs));

    callback.setPaused(false);
    QVERIFY(worker.returned.wait(kTimeoutMs));
    QVERIFY(!worker.sawCancel);
}

void tst_PagesOperaCallback::resumeWithoutPauseChangesNothing()
{
    KPdfPagesOperaCallBack callback;
    callback.setPaused(false);
    QVERIFY(!callback.isPaused());
    QVERIFY(!callback.isCanceled());
    callback.waitIfPaused(); // returns at once
    QVERIFY(!callback.isCanceled());
}

void tst_PagesOperaCallback::cancelLiftsThePauseAndStaysUntilReset()
{
    KPdfPagesOperaCallBack callback;
    callback.setPaused(true);
    callback.cancel();
    QVERIFY(!callback.isPaused());
    QVERIFY(callback.isCanceled());
    // Runs on the test's own thread, with nobody to wake it: it returns only because the cancel
    // has lifted the pause.
    callback.waitIfPaused();
    QVERIFY(callback.isCanceled());

    callback.reset();
    QVERIFY(!callback.isCanceled());
    QVERIFY(!callback.isPaused());
}

FOLIO_TEST_MAIN(tst_PagesOperaCallback)
#include "tst_pagesoperacallback.moc"
