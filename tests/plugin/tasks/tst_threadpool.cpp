// SPDX-License-Identifier: AGPL-3.0-or-later
#include "testtasks.h"

#include "foliotest.h"

#include "tasks/ctq_threadpoolthread.h"
#include "tasks/itq_threaddata.h"

#include <algorithm>
#include <numeric>

using namespace tasktest;

// Runs the thread pool with real worker threads and checks what the posted tasks recorded about
// themselves. Each test posts CountingTask objects with AddTask, waits for their started or
// finished events, and then compares counters, order ranks and thread ids. Tasks made with
// newTask(true) occupy their worker until release is set, which lets a test keep a worker busy
// while it fills the queue. A task reports finished before its worker has gone idle, so idle
// counts are polled. Several checks hold workerLock so that the pool's lists and counts stay still
// while they are compared.
class tst_ThreadPool : public QObject
{
    Q_OBJECT

private slots:
    void holderWithoutDataRefusesTheTask();
    void firstTaskStartsTheManagerAndOneWorker();
    void queuedTasksRunBackToBackOnTheBusyWorker();
    void idleWorkerIsReusedWithoutANewThread();
    void mostRecentlyIdledWorkerGoesFirst();
    void refusedPrepareSkipsRunButFinishes();
    void runRepeatsWhileItAnswersOne();
    void taskPostedAgainFromItsFinishRunsAgain();
    void secondPostingQueuedBeforeTheRunIsDropped();
    void limitZeroMeansTheProcessorCount();
    void takesHighestPriorityThenPostingOrder_data();
    void takesHighestPriorityThenPostingOrder();
    void queuedTaskKeepsThePriorityItWasPostedWith();
    void stopJoinsEveryThreadAndPostingRestarts();
    void idleWorkerStartsTheTaskWithoutTheManager();
    void tasksPostedAtOnceStartOnEveryIdleWorker();
};

void tst_ThreadPool::holderWithoutDataRefusesTheTask()
{
    // No data object is attached to this pool, so AddTask has to answer -1. The zero count of
    // prepares shows that the task was not run on the calling thread instead.
    CTQ_ThreadPool holder;
    CountingTask task;
    QCOMPARE(holder.AddTask(&task), -1);
    QCOMPARE(task.prepares.load(), 0);
}

void tst_ThreadPool::firstTaskStartsTheManagerAndOneWorker()
{
    TestPool p(4);
    CountingTask* task = p.newTask();
    // The manager is created by the first posting, so a pool that has only been built has none
    // yet.
    QCOMPARE(p.data.manager, nullptr);

    QCOMPARE(p.pool.AddTask(task), 0);
    QVERIFY(task->finished.wait(kTimeoutMs));
    {
        // The block ends before the idle count is polled below: a worker needs this lock to go
        // idle, so holding it longer would make that poll time out.
        std::lock_guard<std::recursive_mutex> lock(p.data.workerLock);
        QVERIFY(p.data.manager);
        QCOMPARE(p.data.managerStarted, 1);
        // The limit is 4, yet one task may create only one worker; the limit is a ceiling, not a
        // number to start with.
        QCOMPARE(p.data.createdWorkers, 1);
        QVERIFY(p.data.manager->threadData()->ThreadId() != 0);
    }
    QCOMPARE(task->prepares.load(), 1);
    QCOMPARE(task->runs.load(), 1);
    QCOMPARE(task->finishes.load(), 1);
    const auto threads = task->threads();
    QCOMPARE(threads.size(), size_t(1));
    // A different thread id from the test's own proves that the task ran on a pool thread and not
    // inside AddTask.
    QVERIFY(threads.front() != std::this_thread::get_id());
    // The worker puts itself on the idle list only after the task has reported its end, so this
    // has to be polled.
    QTRY_COMPARE(p.idleCount(), 1);
    QCOMPARE(p.busyCount(), 0);
}

void tst_ThreadPool::queuedTasksRunBackToBackOnTheBusyWorker()
{
    TestPool p(1);
    CountingTask* first = p.newTask(true);
    CountingTask* second = p.newTask();
    CountingTask* third = p.newTask();

    QCOMPARE(p.pool.AddTask(first), 0);
    // The worker has taken the first task out of the queue once it has started. Without this wait
    // the count of 2 below could include the first task as well.
    QVERIFY(first->started.wait(kTimeoutMs));
    QCOMPARE(p.pool.AddTask(second), 0);
    QCOMPARE(p.pool.AddTask(third), 0);
    QCOMPARE(p.queued(), 2);
    QCOMPARE(p.created(), 1);

    // Going idle needs the worker lock; the test holds it, so both queued tasks can only run if
    // the worker goes straight on from one to the next.
    {
        std::lock_guard<std::recursive_mutex> lock(p.data.workerLock);
        const std::int64_t dispatched = p.data.manager->dispatched();
        first->release.set();
        QVERIFY(second->finished.wait(kTimeoutMs));
        QVERIFY(third->finished.wait(kTimeoutMs));
        // An unchanged count shows that the worker fetched both tasks itself; a start on an idle
        // worker would have raised it, as idleWorkerStartsTheTaskWithoutTheManager checks.
        QCOMPARE(p.data.manager->dispatched(), dispatched);
        QCOMPARE(p.data.idleWorkers.size(), size_t(0));
    }
    const auto worker = first->threads().front();
    // Comparing with a one-element list checks two things at once: the task ran on the first
    // task's worker, and on no other thread besides.
    QCOMPARE(second->threads(), std::vector<std::thread::id>{worker});
    QCOMPARE(third->threads(), std::vector<std::thread::id>{worker});
    QTRY_COMPARE(p.idleCount(), 1);
    QCOMPARE(p.created(), 1);
}

void tst_ThreadPool::idleWorkerIsReusedWithoutANewThread()
{
    TestPool p(4);
    CountingTask* first = p.newTask();
    CountingTask* second = p.newTask();

    QCOMPARE(p.pool.AddTask(first), 0);
    QVERIFY(first->finished.wait(kTimeoutMs));
    // The worker must be idle before the second posting. While it is still busy, a pool with a
    // limit of 4 would be free to create a second worker.
    QTRY_COMPARE(p.idleCount(), 1);

    QCOMPARE(p.pool.AddTask(second), 0);
    QCOMPARE(p.created(), 1);
    QVERIFY(second->finished.wait(kTimeoutMs));
    QCOMPARE(second->threads(), first->threads());
}

void tst_ThreadPool::mostRecentlyIdledWorkerGoesFirst()
{
    TestPool p(2);
    CountingTask* a = p.newTask(true);
    CountingTask* b = p.newTask(true);
    CountingTask* c = p.newTask();

    // Each task is held and has started before the next is posted, so b finds no free worker and
    // forces a second one.
    QCOMPARE(p.pool.AddTask(a), 0);
    QVERIFY(a->started.wait(kTimeoutMs));
    QCOMPARE(p.pool.AddTask(b), 0);
    QVERIFY(b->started.wait(kTimeoutMs));
    QCOMPARE(p.created(), 2);
    QVERIFY(a->threads() != b->threads());

    // The worker of b is seen idle before a is let go, which fixes the idle order as b, then a.
    // Releasing both together would leave it to chance which one idles last.
    b->release.set();
    QTRY_COMPARE(p.idleCount(), 1);
    a->release.set();
    QTRY_COMPARE(p.idleCount(), 2);

    QCOMPARE(p.pool.AddTask(c), 0);
    QVERIFY(c->finished.wait(kTimeoutMs));
    // The worker of a idled last, so it must get the next task: idle workers are used last in,
    // first out.
    QCOMPARE(c->threads(), a->threads());
    QCOMPARE(p.created(), 2);
}

void tst_ThreadPool::refusedPrepareSkipsRunButFinishes()
{
    TestPool p(2);
    CountingTask* task = p.newTask();
    // Set before the posting, because the worker may call Prepare as soon as AddTask has been
    // called.
    task->prepareResult = -1;

    QCOMPARE(p.pool.AddTask(task), 0);
    QVERIFY(task->finished.wait(kTimeoutMs));
    QCOMPARE(task->prepares.load(), 1);
    // Run is skipped but Finish still comes once, so whoever waits for the end of a task is
    // released even when its Prepare refused.
    QCOMPARE(task->runs.load(), 0);
    QCOMPARE(task->finishes.load(), 1);
}

void tst_ThreadPool::runRepeatsWhileItAnswersOne()
{
    TestPool p(2);
    CountingTask* task = p.newTask();
    // One result is used for each call of Run: the first two answer 1 and ask for another call,
    // the third answers 0 and ends it, which makes three runs.
    task->runResults = {1, 1, 0};

    QCOMPARE(p.pool.AddTask(task), 0);
    QVERIFY(task->finished.wait(kTimeoutMs));
    QCOMPARE(task->runs.load(), 3);
    // This is the number of runs Finish saw. A value of 3 shows that it came after the last
    // repetition, not after the first.
    QCOMPARE(task->finishedAfterRuns.load(), 3);
    QCOMPARE(task->finishes.load(), 1);
    QCOMPARE(task->threads().size(), size_t(1));
}

// A command run again straight after it ended posts the same task object while the worker is
// still between Finish and going idle.
void tst_ThreadPool::taskPostedAgainFromItsFinishRunsAgain()
{
    TestPool p(1); // one worker: the new posting waits in the queue while the first run ends
    CountingTask* task = p.newTask();
    // Starts at -1 so that a posting that never took place cannot be mistaken for AddTask's
    // success value 0.
    std::atomic<int> posted{-1};
    // Posted from another thread, as the GUI does, while Finish has not returned yet.
    task->onFinish = [&](int finishes) {
        // Only the first Finish posts again; without the condition the task would repeat for ever.
        // The join makes AddTask return before Finish does, so the posting surely falls inside the
        // first pass.
        if (finishes == 1)
            std::thread([&] { posted = p.pool.AddTask(task); }).join();
    };

    QCOMPARE(p.pool.AddTask(task), 0);
    // The finished event may already be set by the first pass, so the test waits for the count to
    // reach 2 instead.
    QTRY_COMPARE_WITH_TIMEOUT(task->finishes.load(), 2, kTimeoutMs);
    QCOMPARE(posted.load(), 0);
    QCOMPARE(task->prepares.load(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(p.idleCount(), 1, kTimeoutMs);
    QCOMPARE(p.queued(), 0);
}

// Posting a task that is already queued does not make it run twice.
void tst_ThreadPool::secondPostingQueuedBeforeTheRunIsDropped()
{
    TestPool p(1);
    CountingTask* blocker = p.newTask(true);
    CountingTask* task = p.newTask();
    QCOMPARE(p.pool.AddTask(blocker), 0);
    QVERIFY(blocker->started.wait(kTimeoutMs));
    // Both postings are accepted and both take a place in the queue, hence 0 twice and a count of
    // 2. The surplus entry is discarded later, while the queue is worked off.
    QCOMPARE(p.pool.AddTask(task), 0);
    QCOMPARE(p.pool.AddTask(task), 0);
    QCOMPARE(p.queued(), 2);

    blocker->release.set();
    QVERIFY(task->finished.wait(kTimeoutMs));
    // The finished event fires after the first pass, when a second could still follow. Only an
    // idle worker and an empty queue show that nothing more will come.
    QTRY_COMPARE_WITH_TIMEOUT(p.idleCount(), 1, kTimeoutMs);
    QCOMPARE(task->finishes.load(), 1);
    QCOMPARE(p.queued(), 0);
}

void tst_ThreadPool::limitZeroMeansTheProcessorCount()
{
    // A limit of 0 falls back to the processor count, given here as 2, so the result does not
    // depend on the machine running the test.
    TestPool p(0, 2);
    CountingTask* a = p.newTask(true);
    CountingTask* b = p.newTask(true);
    CountingTask* c = p.newTask();

    QCOMPARE(p.pool.AddTask(a), 0);
    QVERIFY(a->started.wait(kTimeoutMs));
    QCOMPARE(p.pool.AddTask(b), 0);
    QVERIFY(b->started.wait(kTimeoutMs));
    QCOMPARE(p.pool.AddTask(c), 0);

    // Both workers are held, and a third would exceed the count of 2, so c waits in the queue and
    // not even its Prepare has been called.
    QCOMPARE(p.created(), 2);
    QCOMPARE(p.queued(), 1);
    QCOMPARE(c->prepares.load(), 0);

    a->release.set();
    QVERIFY(c->finished.wait(kTimeoutMs));
    // The task b still holds its worker, so only the worker of a can have taken c.
    QCOMPARE(c->threads(), a->threads());
    b->release.set();
    QVERIFY(b->finished.wait(kTimeoutMs));
    QCOMPARE(p.created(), 2);
}

void tst_ThreadPool::takesHighestPriorityThenPostingOrder_data()
{
    QTest::addColumn<QVector<int>>("priorities");
    QTest::addRow("all equal") << QVector<int>{0, 0, 0, 0};
    QTest::addRow("rising") << QVector<int>{1, 2, 3, 4};
    QTest::addRow("falling") << QVector<int>{4, 3, 2, 1};
    // Posting indexes 0 to 6 are expected to run as 1, 3, 4, 0, 5, 2, 6: both fives first in
    // posting order, then 2, both zeros, -1 and -3.
    QTest::addRow("mixed with ties") << QVector<int>{0, 5, -1, 5, 2, 0, -3};
}

void tst_ThreadPool::takesHighestPriorityThenPostingOrder()
{
    QFETCH(QVector<int>, priorities);

    // One worker, held by a first task, so the others are all queued before any is taken.
    TestPool p(1);
    CountingTask* blocker = p.newTask(true);
    QCOMPARE(p.pool.AddTask(blocker), 0);
    QVERIFY(blocker->started.wait(kTimeoutMs));

    // Each task takes the next number from this shared counter when it is served, so its order
    // value is its rank, starting at 0.
    std::atomic<int> sequence{0};
    std::vector<CountingTask*> tasks;
    for (int priority : priorities) {
        CountingTask* task = p.newTask();
        task->setPriority(priority);
        task->sequence = &sequence;
        tasks.push_back(task);
        QCOMPARE(p.pool.AddTask(task), 0);
    }
    blocker->release.set();
    for (CountingTask* task : tasks)
        QVERIFY(task->finished.wait(kTimeoutMs));

    // Holds posting indexes in expected running order. The sort must be stable, since tasks of
    // equal priority keep their posting order. For priorities 1, 2, 3, 4 it becomes 3, 2, 1, 0, so
    // the task posted last must have order 0.
    std::vector<int> expected(size_t(priorities.size()));
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int l, int r) { return priorities[l] > priorities[r]; });
    for (size_t rank = 0; rank < expected.size(); ++rank)
        QCOMPARE(tasks[size_t(expected[rank])]->order.load(), int(rank));
}

// The queue knows each task's priority from its posting, so a take reads no other task: a
// change made while the task waits counts from its next posting.
void tst_ThreadPool::queuedTaskKeepsThePriorityItWasPostedWith()
{
    TestPool p(1);
    CountingTask* blocker = p.newTask(true);
    QCOMPARE(p.pool.AddTask(blocker), 0);
    QVERIFY(blocker->started.wait(kTimeoutMs));
    std::atomic<int> sequence{0};
    CountingTask* low = p.newTask();
    CountingTask* high = p.newTask();
    // The blocker gets no counter, so the numbering begins with these two tasks.
    low->sequence = high->sequence = &sequence;
    high->setPriority(3);
    QCOMPARE(p.pool.AddTask(low), 0);
    QCOMPARE(p.pool.AddTask(high), 0);
    // If the priority were read when a task is taken, 9 would beat 3 and low would run first. The
    // order values below show that it does not.
    low->setPriority(9);
    QCOMPARE(p.queued(), 2);
    blocker->release.set();
    QVERIFY(low->finished.wait(kTimeoutMs));
    QVERIFY(high->finished.wait(kTimeoutMs));
    QCOMPARE(high->order.load(), 0);
    QCOMPARE(low->order.load(), 1);
    QCOMPARE(p.queued(), 0);

    // Posted again, it counts with its new priority.
    CountingTask* second = p.newTask(true);
    QCOMPARE(p.pool.AddTask(second), 0);
    QVERIFY(second->started.wait(kTimeoutMs));
    // Both events are still set from the first round; without the reset the waits below would
    // return at once.
    low->finished.reset();
    high->finished.reset();
    // high is posted first this time, so low can only win through its new priority 9. The counter
    // goes on from the first round, hence orders 2 and 3.
    QCOMPARE(p.pool.AddTask(high), 0);
    QCOMPARE(p.pool.AddTask(low), 0);
    second->release.set();
    QVERIFY(low->finished.wait(kTimeoutMs));
    QVERIFY(high->finished.wait(kTimeoutMs));
    QCOMPARE(low->order.load(), 2);
    QCOMPARE(high->order.load(), 3);
}

void tst_ThreadPool::stopJoinsEveryThreadAndPostingRestarts()
{
    TestPool p(3);
    CountingTask* a = p.newTask(true);
    CountingTask* b = p.newTask();
    QCOMPARE(p.pool.AddTask(a), 0);
    QVERIFY(a->started.wait(kTimeoutMs));
    // The worker of a is still held, so b needs a second worker.
    QCOMPARE(p.pool.AddTask(b), 0);
    QVERIFY(b->finished.wait(kTimeoutMs));
    // The stop function is present while the pool has threads and is empty again after a stop, so
    // it also tells whether there is anything to stop.
    QVERIFY(p.data.stopThreads);

    // Has to come before the stop, which joins the workers and would otherwise wait for a task
    // that cannot end.
    a->release.set();
    QCOMPARE(p.stop(), 0);
    QCOMPARE(p.data.manager, nullptr);
    QCOMPARE(p.data.managerStarted, 0);
    QCOMPARE(p.idleCount() + p.busyCount(), 0);
    QVERIFY(!p.data.stopThreads);
    QCOMPARE(a->finishes.load(), 1);

    CountingTask* c = p.newTask();
    QCOMPARE(p.pool.AddTask(c), 0);
    QVERIFY(c->finished.wait(kTimeoutMs));
    // The count of created workers goes on across a stop: two before it and one for the restart
    // make 3.
    QCOMPARE(p.created(), 3);
}

// The posting thread hands a task to an idle worker itself: when AddTask returns, the task has
// left the queue and its worker is busy, before the manager could have been woken.
void tst_ThreadPool::idleWorkerStartsTheTaskWithoutTheManager()
{
    TestPool p(2);
    CountingTask* first = p.newTask();
    QCOMPARE(p.pool.AddTask(first), 0);
    QVERIFY(first->finished.wait(kTimeoutMs));
    QTRY_COMPARE(p.idleCount(), 1);
    // With the only worker idle and nothing queued the count has settled, so it can serve as the
    // starting value.
    const std::int64_t dispatched = p.data.manager->dispatched();

    CountingTask* second = p.newTask(true); // held, so that its worker stays busy
    QCOMPARE(p.pool.AddTask(second), 0);
    {
        std::lock_guard<std::recursive_mutex> lock(p.data.workerLock);
        QCOMPARE(int(p.data.taskQueue.size()), 0);
        QCOMPARE(p.data.busyWorkers.size(), size_t(1));
        QCOMPARE(p.data.manager->dispatched(), dispatched + 1);
    }
    QVERIFY(second->started.wait(kTimeoutMs));
    second->release.set();
    QVERIFY(second->finished.wait(kTimeoutMs));
    QCOMPARE(second->threads(), first->threads());
    QCOMPARE(p.created(), 1);
}

// Long tasks posted one after the other into a pool of idle workers run side by side; none waits
// for another to end.
void tst_ThreadPool::tasksPostedAtOnceStartOnEveryIdleWorker()
{
    constexpr int kWorkers = 3;
    TestPool p(kWorkers);
    std::vector<CountingTask*> warm;
    // Holding each task until all have started makes every posting create a worker. Tasks that
    // ended at once could all be served by the first one.
    for (int i = 0; i < kWorkers; ++i) {
        warm.push_back(p.newTask(true));
        QCOMPARE(p.pool.AddTask(warm.back()), 0);
        QVERIFY(warm.back()->started.wait(kTimeoutMs));
    }
    for (CountingTask* t : warm)
        t->release.set();
    QTRY_COMPARE(p.idleCount(), kWorkers);

    std::vector<CountingTask*> held;
    for (int i = 0; i < kWorkers; ++i) {
        held.push_back(p.newTask(true));
        QCOMPARE(p.pool.AddTask(held.back()), 0);
    }
    // All three must have started before any is released. A task queued behind another would never
    // start, and its wait would time out.
    for (CountingTask* t : held)
        QVERIFY(t->started.wait(kTimeoutMs));
    QCOMPARE(p.created(), kWorkers);
    QCOMPARE(p.queued(), 0);
    for (CountingTask* t : held)
        t->release.set();
    for (CountingTask* t : held)
        QVERIFY(t->finished.wait(kTimeoutMs));
}

// A Q_OBJECT class declared in a .cpp file needs its generated .moc file included after the class,
// or the test does not link.
FOLIO_TEST_MAIN(tst_ThreadPool)
#include "tst_threadpool.moc"
