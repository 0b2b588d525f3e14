// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"

#include "tasks/kpdfpageoperataskbase.h"
#include "tasks/ktqsync.h"

#include <QRandomGenerator>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Floods a pool with thousands of small tasks from several threads while another thread pauses,
// resumes and cancels them at random, then checks that each task went through Prepare, Run and
// Finish once. Each StressTask counts its passes and outcomes in atomics and raises a shared
// counter as the last step of Finish. The test waits for that counter to reach the total, joins
// the helper threads, lifts every pause and only then compares the counts. Fixed seeds keep task
// sizes and priorities the same from run to run, though the thread timing still varies.
constexpr std::int32_t kTimeoutMs = 120000;

// Counts its passes through the worker; the host call is a few units with the pause and cancel
// checks between them, as a document operation does.
class StressTask : public KPdfPageOperaTaskBase
{
public:
    StressTask(int units, std::atomic<int>* done) : m_units(units), m_done(done) {}
    // Waits here and not in the base class: a worker could still be calling the overrides or
    // raising the counters, and those are gone once the base destructor runs.
    ~StressTask() override { cancelAndWait(); }

    std::int32_t Prepare() override
    {
        ++prepares;
        return KPdfPageOperaTaskBase::Prepare();
    }
    std::int32_t Run() override
    {
        ++runs;
        // One outcome counter rises for each run, which is why succeeded and cancelled together
        // must equal the number of tasks.
        switch (runHostCall([this] { return hostCall(); })) {
        case Outcome::Succeeded:
            ++succeeded;
            break;
        case Outcome::Cancelled:
            ++cancelled;
            break;
        case Outcome::Failed:
            ++failed;
            break;
        }
        return 0;
    }
    void Finish() override
    {
        ++finishes;
        KPdfPageOperaTaskBase::Finish();
        // Raised last, so once the total is reached no task has a count left to make.
        m_done->fetch_add(1);
    }

    std::atomic<int> prepares{0}, runs{0}, finishes{0};
    std::atomic<int> succeeded{0}, cancelled{0}, failed{0};
    std::atomic<int> percentSignals{0};

protected:
    void progressPercent(int) override { ++percentSignals; }

private:
    HRESULT hostCall()
    {
        // The cancel check follows the pause check, so a task cancelled while paused stops as soon
        // as it wakes. A cancel that lands after the last unit's check no longer changes the S_OK.
        for (int unit = 1; unit <= m_units; ++unit) {
            waitIfPaused();
            if (isCanceled())
                return E_ABORT;
            onProgress(unit, m_units);
        }
        return S_OK;
    }

    int m_units;
    // Not owned; the counter belongs to the test and has to outlive the last Finish.
    std::atomic<int>* m_done;
};
} // namespace

class tst_ThreadPoolStress : public QObject
{
    Q_OBJECT

private slots:
    void everyTaskRunsExactlyOnce_data();
    void everyTaskRunsExactlyOnce();
};

void tst_ThreadPoolStress::everyTaskRunsExactlyOnce_data()
{
    QTest::addColumn<int>("maxWorkers");
    QTest::addColumn<int>("processors");
    QTest::addColumn<int>("posters");
    QTest::addColumn<int>("tasksPerPoster");
    // Four posters with 1000 tasks each make 4000 tasks; the next rows make 3000 and 2100. A limit
    // of 0 in the second row lets the processor count of 3 decide.
    QTest::addRow("four workers") << 4 << 0 << 4 << 1000;
    QTest::addRow("processor count of three") << 0 << 3 << 6 << 500;
    QTest::addRow("a single worker") << 1 << 0 << 3 << 700;
}

void tst_ThreadPoolStress::everyTaskRunsExactlyOnce()
{
    QFETCH(int, maxWorkers);
    QFETCH(int, processors);
    QFETCH(int, posters);
    QFETCH(int, tasksPerPoster);
    const int total = posters * tasksPerPoster;

    std::atomic<int> done{0};
    std::vector<std::unique_ptr<StressTask>> tasks;
    QRandomGenerator random(20240604u + quint32(total));
    for (int i = 0; i < total; ++i) {
        // Gives 1 to 8 units of work, and below a priority from -2 to 2, so tasks of equal
        // priority are frequent.
        tasks.push_back(std::make_unique<StressTask>(1 + int(random.bounded(8)), &done));
        tasks.back()->setPriority(int(random.bounded(5)) - 2);
    }
    // Some cancels are certain: these tasks are cancelled before they are posted.
    int cancelledBeforePosting = 0;
    // With 4000 tasks this picks indexes 0, 97 and so on up to 3977, which is 42 tasks.
    for (int i = 0; i < total; i += 97) {
        tasks[size_t(i)]->cancelTask();
        ++cancelledBeforePosting;
    }

    // The pool is declared after the tasks, so it is stopped before they are freed.
    CTQ_ThreadPoolData data;
    data.maxWorkers = maxWorkers;
    data.processorCountOverride = processors;
    CTQ_ThreadPool pool(&data);
    struct Stopper
    {
        CTQ_ThreadPoolData& data;
        ~Stopper()
        {
            // Acts when a failed check leaves the test early. After the regular stop at the end
            // the function is empty and nothing is left to do.
            if (data.stopThreads)
                data.stopThreads(&data, 30000);
        }
    } stopper{data};

    std::atomic<int> refused{0};
    std::atomic<bool> meddling{true};
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p) {
        threads.emplace_back([&, p] {
            // The posters take turns through the list, so none posts another's task: with four
            // posters, poster 1 posts 1, 5, 9 and so on.
            for (int i = p; i < total; i += posters) {
                if (pool.AddTask(tasks[size_t(i)].get()) != 0)
                    ++refused;
            }
        });
    }
    // Meanwhile pauses, resumes and cancels land on random tasks, queued or running.
    std::thread meddler([&] {
        QRandomGenerator r(7u);
        std::vector<StressTask*> paused;
        while (meddling.load()) {
            StressTask* t = tasks[size_t(r.bounded(total))].get();
            // Two of the four values resume, one pauses and one cancels, so pauses are lifted more
            // often than they are set.
            switch (r.bounded(4)) {
            case 0:
                t->pause();
                paused.push_back(t);
                break;
            case 1:
                t->cancelTask();
                break;
            default:
                if (!paused.empty()) {
                    paused.back()->resume();
                    paused.pop_back();
                }
                break;
            }
            // Bounds the tasks left paused. A paused task keeps its worker, and with a single
            // worker that halts the whole pool.
            if (paused.size() > 8) {
                for (StressTask* held : paused)
                    held->resume();
                paused.clear();
            }
            std::this_thread::yield();
        }
        for (StressTask* held : paused)
            held->resume();
    });
    for (std::thread& t : threads)
        t.join();

    const bool allDone = QTest::qWaitFor([&] { return done.load() >= total; }, kTimeoutMs);
    meddling.store(false);
    meddler.join();
    // Lift every pause so a failed run cannot leave a worker blocked.
    for (auto& t : tasks)
        t->resume();
    // Checked only after every thread is joined: a failing QVERIFY returns from the function, and
    // destroying a std::thread that is still joinable ends the program.
    QVERIFY(allDone);
    QCOMPARE(refused.load(), 0);
    QCOMPARE(done.load(), total);

    int succeeded = 0, cancelled = 0;
    for (auto& t : tasks) {
        QCOMPARE(t->prepares.load(), 1);
        QCOMPARE(t->runs.load(), 1);
        QCOMPARE(t->finishes.load(), 1);
        QCOMPARE(t->failed.load(), 0);
        succeeded += t->succeeded.load();
        cancelled += t->cancelled.load();
    }
    QCOMPARE(succeeded + cancelled, total);
    // A lower bound, since the meddling thread may have cancelled further tasks in time.
    QVERIFY(cancelled >= cancelledBeforePosting);
    {
        std::lock_guard<std::recursive_mutex> lock(data.workerLock);
        QVERIFY(data.createdWorkers >= 1);
        QVERIFY(data.createdWorkers <= (maxWorkers ? maxWorkers : processors));
        // Under the lock each created worker must be on exactly one of the two lists; a smaller
        // sum would mean that one got lost.
        QCOMPARE(int(data.busyWorkers.size() + data.idleWorkers.size()), data.createdWorkers);
    }
    QCOMPARE(data.stopThreads(&data, 30000), 0);
}

FOLIO_TEST_MAIN(tst_ThreadPoolStress)
#include "tst_threadpoolstress.moc"
