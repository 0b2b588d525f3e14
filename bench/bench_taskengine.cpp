// SPDX-License-Identifier: AGPL-3.0-or-later
// Task engine against QThreadPool and std::async, in one run on one machine:
//   throughput of short tasks (a burst, and a steady stream with a bounded number in flight),
//   hand-off latency from posting to the first instruction of the task on its worker.
// Prints a table and the ratios engine / QThreadPool (below 1.0 is better than QThreadPool).

#include "ctq_threadpool.h"
#include "tasks/ktqsync.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A little work, so a task is short but not empty.
inline std::uint64_t spin(std::uint64_t seed)
{
    for (int i = 0; i < 64; ++i)
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed;
}

// Counts finished tasks; the waiter blocks until a target is reached.
class Countdown
{
public:
    void done()
    {
        if (m_count.fetch_add(1, std::memory_order_acq_rel) + 1 >= m_target.load()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cond.notify_all();
        }
    }
    void waitFor(long target)
    {
        m_target.store(target);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [&] { return m_count.load() >= target; });
    }
    long count() const { return m_count.load(); }
    void reset()
    {
        m_count.store(0);
        m_target.store(0);
    }

private:
    std::atomic<long> m_count{0};
    std::atomic<long> m_target{0};
    std::mutex m_mutex;
    std::condition_variable m_cond;
};

std::atomic<std::uint64_t> g_sink{0};

class ShortTask : public CTQ_ThreadTask
{
public:
    explicit ShortTask(Countdown* c) : m_countdown(c) {}
    std::int32_t Run() override
    {
        g_sink.fetch_add(spin(std::uint64_t(this)), std::memory_order_relaxed);
        m_countdown->done();
        return 0;
    }

private:
    Countdown* m_countdown;
};

class ShortRunnable : public QRunnable
{
public:
    explicit ShortRunnable(Countdown* c) : m_countdown(c) { setAutoDelete(false); }
    void run() override
    {
        g_sink.fetch_add(spin(std::uint64_t(this)), std::memory_order_relaxed);
        m_countdown->done();
    }

private:
    Countdown* m_countdown;
};

// Records when its worker first touches it.
class StampTask : public CTQ_ThreadTask
{
public:
    std::int32_t Prepare() override
    {
        stamp = Clock::now();
        return 0;
    }
    void Finish() override { finished.set(); }
    Clock::time_point stamp;
    KTQManualResetEvent finished;
};

class StampRunnable : public QRunnable
{
public:
    StampRunnable() { setAutoDelete(false); }
    void run() override
    {
        stamp = Clock::now();
        finished.set();
    }
    Clock::time_point stamp;
    KTQManualResetEvent finished;
};

struct EnginePool
{
    explicit EnginePool(int workers) : pool(&data) { data.maxWorkers = workers; }
    ~EnginePool()
    {
        if (data.stopThreads)
            data.stopThreads(&data, 10000);
    }
    CTQ_ThreadPoolData data;
    CTQ_ThreadPool pool;
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Starts every worker once, so no measurement pays for thread creation.
void warmEngine(EnginePool& p, int workers)
{
    std::vector<std::unique_ptr<StampTask>> held;
    for (int i = 0; i < workers; ++i) {
        held.push_back(std::make_unique<StampTask>());
        p.pool.AddTask(held.back().get());
    }
    for (auto& t : held)
        t->finished.wait();
}

// --- throughput ---------------------------------------------------------------------------

// All tasks posted at once, then waited for. Tasks per second.
//
// Every round posts tasks of its own, and tasks and counter outlive the pool: the countdown ends
// inside a task's Run, before the pool is done with the task (Finish, then taking it off the
// queue, which also drops the task if it was posted again meanwhile).
double burstEngine(int workers, int n, int rounds)
{
    Countdown c;
    std::vector<std::unique_ptr<ShortTask>> tasks;
    tasks.reserve(std::size_t(n) * std::size_t(rounds));
    EnginePool p(workers);
    warmEngine(p, workers);
    double best = 0;
    for (int r = 0; r < rounds; ++r) {
        const std::size_t first = tasks.size();
        for (int i = 0; i < n; ++i)
            tasks.push_back(std::make_unique<ShortTask>(&c));
        c.reset();
        const auto t0 = Clock::now();
        for (std::size_t i = first; i < tasks.size(); ++i)
            p.pool.AddTask(tasks[i].get());
        c.waitFor(n);
        best = std::max(best, n / seconds(Clock::now() - t0));
    }
    return best;
}

double burstQt(int workers, int n, int rounds)
{
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    pool.setExpiryTimeout(-1);
    Countdown c;
    std::vector<std::unique_ptr<ShortRunnable>> tasks;
    for (int i = 0; i < n; ++i)
        tasks.push_back(std::make_unique<ShortRunnable>(&c));
    double best = 0;
    for (int r = 0; r < rounds; ++r) {
        c.reset();
        const auto t0 = Clock::now();
        for (auto& t : tasks)
            pool.start(t.get());
        c.waitFor(n);
        best = std::max(best, n / seconds(Clock::now() - t0));
        pool.waitForDone();
    }
    return best;
}

double burstAsync(int n, int rounds)
{
    Countdown c;
    double best = 0;
    for (int r = 0; r < rounds; ++r) {
        c.reset();
        std::vector<std::future<void>> futures;
        futures.reserve(size_t(n));
        const auto t0 = Clock::now();
        for (int i = 0; i < n; ++i) {
            futures.push_back(std::async(std::launch::async, [&c, i] {
                g_sink.fetch_add(spin(std::uint64_t(i)), std::memory_order_relaxed);
                c.done();
            }));
        }
        c.waitFor(n);
        best = std::max(best, n / seconds(Clock::now() - t0));
    }
    return best;
}

// A steady stream: the poster keeps at most `window` tasks in flight. Tasks per second.
template <class Post> double streamed(int n, int window, Countdown& c, Post post)
{
    c.reset();
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (i >= window)
            c.waitFor(i - window + 1);
        post(i);
    }
    c.waitFor(n);
    return n / seconds(Clock::now() - t0);
}

double streamEngine(int workers, int n, int window)
{
    // Tasks and counter outlive the pool (see burstEngine).
    Countdown c;
    std::vector<std::unique_ptr<ShortTask>> tasks;
    for (int i = 0; i < n; ++i)
        tasks.push_back(std::make_unique<ShortTask>(&c));
    EnginePool p(workers);
    warmEngine(p, workers);
    return streamed(n, window, c, [&](int i) { p.pool.AddTask(tasks[size_t(i)].get()); });
}

double streamQt(int workers, int n, int window)
{
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    pool.setExpiryTimeout(-1);
    Countdown c;
    std::vector<std::unique_ptr<ShortRunnable>> tasks;
    for (int i = 0; i < n; ++i)
        tasks.push_back(std::make_unique<ShortRunnable>(&c));
    const double r = streamed(n, window, c, [&](int i) { pool.start(tasks[size_t(i)].get()); });
    pool.waitForDone();
    return r;
}

double streamAsync(int n, int window)
{
    Countdown c;
    std::vector<std::future<void>> futures;
    futures.reserve(size_t(n));
    return streamed(n, window, c, [&](int i) {
        futures.push_back(std::async(std::launch::async, [&c, i] {
            g_sink.fetch_add(spin(std::uint64_t(i)), std::memory_order_relaxed);
            c.done();
        }));
    });
}

// --- hand-off latency ----------------------------------------------------------------------

struct Latency
{
    double median = 0;
    double p90 = 0;
    double p99 = 0;
};

Latency summarise(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * double(us.size())))]; };
    return {at(0.5), at(0.9), at(0.99)};
}

// One task at a time into an idle pool; microseconds from the post to Prepare on the worker.
// `restMs` > 0: the pool rests that long before each post, so its workers are asleep (a command
// after the user's last one), else the post follows the previous task's end at once.
Latency latencyEngine(int workers, int samples, int restMs = 0)
{
    EnginePool p(workers);
    warmEngine(p, workers);
    std::vector<double> us;
    for (int i = 0; i < samples; ++i) {
        StampTask t;
        const auto t0 = Clock::now();
        p.pool.AddTask(&t);
        t.finished.wait();
        us.push_back(std::chrono::duration<double, std::micro>(t.stamp - t0).count());
        // The worker goes idle right after Finish; let it get there so every sample starts
        // from an idle pool.
        for (;;) {
            {
                std::lock_guard<std::recursive_mutex> lock(p.data.workerLock);
                if (p.data.busyWorkers.empty())
                    break;
            }
            std::this_thread::yield();
        }
        if (restMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(restMs));
    }
    return summarise(us);
}

Latency latencyQt(int workers, int samples, int restMs = 0)
{
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    pool.setExpiryTimeout(-1);
    std::vector<double> us;
    for (int i = 0; i < samples; ++i) {
        StampRunnable r;
        const auto t0 = Clock::now();
        pool.start(&r);
        r.finished.wait();
        us.push_back(std::chrono::duration<double, std::micro>(r.stamp - t0).count());
        pool.waitForDone();
        if (restMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(restMs));
    }
    return summarise(us);
}

Latency latencyAsync(int samples)
{
    std::vector<double> us;
    for (int i = 0; i < samples; ++i) {
        Clock::time_point stamp;
        const auto t0 = Clock::now();
        std::async(std::launch::async, [&stamp] { stamp = Clock::now(); }).wait();
        us.push_back(std::chrono::duration<double, std::micro>(stamp - t0).count());
    }
    return summarise(us);
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string loadAverage()
{
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f)
        return "?";
    char line[128] = {};
    const bool ok = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    std::string s = ok ? line : "?";
    return s.substr(0, s.find(' '));
}

} // namespace

// bench_taskengine [--rounds N]: the stream and the hand-off run N interleaved rounds (engine,
// then QThreadPool, each round), so both see the same machine; medians over the rounds.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_taskengine [--rounds N]\n");
            return 2;
        }
    }
    const int hw = int(std::max(1u, std::thread::hardware_concurrency()));
    const int workers = std::min(hw, 4);
    const int burst = 20000;
    const int stream = 100000;
    const int window = workers * 4;
    const int samples = 1000;
    const int restedSamples = 200;

    std::printf("task engine benchmark: %d processors, %d workers per pool, load average %s\n\n",
                hw, workers, loadAverage().c_str());

    // A small burst is what page commands produce; the large ones show what a long queue costs
    // each post and each take.
    const int smallBurst = 256;
    const double sbE = burstEngine(workers, smallBurst, 50);
    const double sbQ = burstQt(workers, smallBurst, 50);
    std::printf("burst of %d short tasks (best of 50), tasks/s\n", smallBurst);
    std::printf("  engine      %12.0f\n  QThreadPool %12.0f\n", sbE, sbQ);

    const double bE = burstEngine(workers, burst, 5);
    const double bQ = burstQt(workers, burst, 5);
    const double bA = burstAsync(burst / 10, 3);
    std::printf("\nburst of %d short tasks (best of 5), tasks/s\n", burst);
    std::printf("  engine      %12.0f\n  QThreadPool %12.0f\n  std::async  %12.0f (%d tasks)\n", bE,
                bQ, bA, burst / 10);

    // Ten times the burst: the time per task must stay (a cost per post that grows with the
    // queue shows here as a falling rate).
    const int hugeBurst = burst * 10;
    const double hE = burstEngine(workers, hugeBurst, 3);
    const double hQ = burstQt(workers, hugeBurst, 3);
    std::printf("\nburst of %d short tasks (best of 3), tasks/s\n", hugeBurst);
    std::printf("  engine      %12.0f (%.2fx the time per task of the burst of %d)\n"
                "  QThreadPool %12.0f\n",
                hE, bE / hE, burst, hQ);

    std::vector<double> sE, sQ, lEm, lQm, lEp, lQp, streamRatio, handoffRatio, tailRatio;
    std::vector<double> cEm, cQm, cEp, cQp, restedRatio, restedTailRatio;
    for (int r = 0; r < rounds; ++r) {
        sE.push_back(streamEngine(workers, stream, window));
        sQ.push_back(streamQt(workers, stream, window));
        const Latency lE = latencyEngine(workers, samples);
        const Latency lQ = latencyQt(workers, samples);
        lEm.push_back(lE.median);
        lQm.push_back(lQ.median);
        lEp.push_back(lE.p99);
        lQp.push_back(lQ.p99);
        streamRatio.push_back(sQ.back() / sE.back());
        handoffRatio.push_back(lE.median / lQ.median);
        tailRatio.push_back(lE.p99 / lQ.p99);
        const Latency cE = latencyEngine(workers, restedSamples, 2);
        const Latency cQ = latencyQt(workers, restedSamples, 2);
        cEm.push_back(cE.median);
        cQm.push_back(cQ.median);
        cEp.push_back(cE.p99);
        cQp.push_back(cQ.p99);
        restedRatio.push_back(cE.median / cQ.median);
        restedTailRatio.push_back(cE.p99 / cQ.p99);
    }
    const double sA = streamAsync(stream / 10, window);
    const Latency lA = latencyAsync(samples);
    std::printf("\nstream of %d short tasks, at most %d in flight, tasks/s (median of %d rounds)\n",
                stream, window, rounds);
    std::printf("  engine      %12.0f\n  QThreadPool %12.0f\n  std::async  %12.0f (%d tasks)\n",
                medianOf(sE), medianOf(sQ), sA, stream / 10);
    std::printf("\nhand-off latency, post to first call on the worker, idle pool, %d samples per "
                "round, us (median of %d rounds)\n",
                samples, rounds);
    std::printf("              median     p99\n");
    std::printf("  engine      %6.1f  %6.1f\n", medianOf(lEm), medianOf(lEp));
    std::printf("  QThreadPool %6.1f  %6.1f\n", medianOf(lQm), medianOf(lQp));
    std::printf("  std::async  %6.1f  %6.1f (one round)\n", lA.median, lA.p99);
    std::printf("\nhand-off latency into a pool idle for 2 ms (its workers asleep), %d samples per "
                "round, us (median of %d rounds)\n",
                restedSamples, rounds);
    std::printf("              median     p99\n");
    std::printf("  engine      %6.1f  %6.1f\n", medianOf(cEm), medianOf(cEp));
    std::printf("  QThreadPool %6.1f  %6.1f\n", medianOf(cQm), medianOf(cQp));

    // Time ratios engine / other: below 1.0 the engine is faster.
    std::printf("\nratios engine / QThreadPool (time per task; <= 1.0 meets the goal; stream and "
                "hand-off: median of the rounds' ratios)\n");
    std::printf("  burst of %d       %.2f\n", smallBurst, sbQ / sbE);
    std::printf("  burst of %d     %.2f\n", burst, bQ / bE);
    std::printf("  burst of %d    %.2f\n", hugeBurst, hQ / hE);
    std::printf("  stream throughput  %.2f\n", medianOf(streamRatio));
    std::printf("  hand-off median    %.2f\n", medianOf(handoffRatio));
    std::printf("  hand-off p99       %.2f\n", medianOf(tailRatio));
    std::printf("  rested hand-off median %.2f\n", medianOf(restedRatio));
    std::printf("  rested hand-off p99    %.2f\n", medianOf(restedTailRatio));
    std::printf("ratios engine / std::async\n");
    std::printf("  burst throughput   %.2f\n  stream throughput  %.2f\n  hand-off median    %.2f\n",
                bA / bE, sA / medianOf(sE), medianOf(lEm) / lA.median);
    std::printf("load average at the end %s\n", loadAverage().c_str());
    return g_sink.load() == 42 ? EXIT_FAILURE : EXIT_SUCCESS;
}
