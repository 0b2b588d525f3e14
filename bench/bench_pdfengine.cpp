// SPDX-License-Identifier: AGPL-3.0-or-later
// Document engine (host/pdf) against command-line peers, in one run on the same generated files.
//   Page operations, each one process that loads the file, changes it and saves it: delete 1,000
//   scattered pages, reverse, insert 20 blank pages at 50 points. The engine (full and
//   incremental save) against pdftk cat, mutool merge and qpdf --pages; a plain mutool clean
//   rewrite is the reference.
//   Blank-page detection on a labelled set: the engine on 1, 2 and all threads against
//   gs -sDEVICE=inkcov, pdftoppm -r 20 -gray and mutool draw -r 20 with a pixel count, each on
//   one process and split over all processors.
// Every job is a child process, the engine too (this program run again with the sub-command
// "engine"), so wall time (spawn to exit) and peak RSS (GNU time) mean the same thing for all.
// Prints Markdown and writes it between the markers of bench/README.md.

#include "kpdfblankdetector.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfpagesoperaparam.h"
#include "ikpagesoperacallback.h"
#include "ksettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Times the PDF engine against pdftk, mutool, qpdf, gs and pdftoppm on generated files, and prints
// the result as a Markdown report. main() picks one of two roles: with the argument "engine" the
// program is a measured child that does one job and prints its own times, otherwise it is the
// bench that starts such children and the peers. The bench writes labelled files, puts each
// command through runJobs(), mostly by way of best(), reads results back with qpdf and pdftotext,
// and scores blank-page verdicts against the labels. Page operations come from operationsFor(),
// which describes each one for the engine, for the peers and for the check, and gives the same
// order on each call. The work folder is shared by all steps and its file names are reused, so the
// steps run one after another.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Capped in operationsFor() at one less than the page count, so a small file keeps a page: of 200
// pages, 199 are deleted.
constexpr int kDeleteCount = 1000;
// Together with kInsertCount this adds 50 x 20 = 1,000 pages, so a 2,000-page file must come out
// with 3,000.
constexpr int kInsertPoints = 50;
// Also the length of the blank file the peers copy from, so one insertion for them is that whole
// file, range 1-20.
constexpr int kInsertCount = 20;
// A 612 x 792 point page becomes 170 x 220 pixels at this resolution.
constexpr int kPeerDpi = 20;
// In the peers' pictures this is 18 x 20 / 72 = 5 pixels on each side.
constexpr double kMarginPoints = 18.0; // the engine's default margin
// Compared with 255 minus the grey sample, so a sample of 223 or darker is ink and 224 is not.
constexpr int kInkDarkness = 32;       // the engine's ink level (1/8 grey)
// Parts per million of the pixels inside the margin. At 20 dpi that area is 160 x 210 = 33,600
// pixels, so a single ink pixel is already about 30 ppm and makes the page not blank.
constexpr double kThresholdPpm = 1.0;  // the engine's default threshold
// gs prints coverage with five decimals; any printed ink makes a page not blank. No threshold
// does better on the labelled kinds: a faint speck covers as much as a dark dot, a faint patch
// more than a page of text.
constexpr double kInkcovThreshold = 1e-5;
// Counts for a whole batch given to runJobs(), not for each job in it.
constexpr int kJobTimeoutS = 300;
// In points. The corpus, the blank file of the peers and the engine's inserted pages share it, so
// that all of them produce pages of the same size.
const QSizeF kPageSize(612, 792);

// ---------------------------------------------------------------------------------------------
// The engine's side: run as a child process.

// Never pauses, never cancels.
class PlainCallback final : public IKPagesOperaCallback
{
public:
    // Offers no other interface: the out pointer is cleared first, so a caller that ignores the
    // result does not go on with a stale pointer.
    HRESULT QueryInterface(const KIID&, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOTIMPL;
    }
    // The counts are fixed numbers, because the object lives on the stack of the function that
    // starts the operation. Release() deletes nothing, and the object has to outlive the call it
    // is passed to.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void onProgress(int, int) override {}
    bool isCanceled() override { return false; }
    void waitIfPaused() override {}
    void cancel() override {}
    void setPaused(bool) override {}
};

// Reads the comma-separated, zero-based page list made by benchMain(). Empty text gives an empty
// list, which is what a reversal passes.
std::vector<std::int32_t> parseList(const QString& text)
{
    std::vector<std::int32_t> out;
    for (const QString& s : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.push_back(s.toInt());
    return out;
}

// Reads the timer without restarting it. The callers restart it themselves after each phase, so
// that load, operation and save are timed apart.
double msSince(QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// engine ops <full|compact|incremental> <none|delete|reverse|insert> <in> <out> <list>
// (compact: the full, renumbered and compressed file `folio run` writes by default)
// Prints "load <ms> op <ms> save <ms> pages <n>".
int engineOps(const QStringList& a)
{
    // The list and the output path have to be passed even when they are not used, as empty
    // arguments: a reversal has no list and an incremental save has no output path, but the count
    // must still be five.
    if (a.size() != 5)
        return 2;
    const bool incremental = a[0] == QLatin1String("incremental");
    const bool compact = a[0] == QLatin1String("compact");
    const QString op = a[1];
    QString error;
    QElapsedTimer timer;
    timer.start();
    // The times start here, inside the running process, so they leave out the process start that
    // the bench's wall time includes.
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(a[2], &error);
    if (!doc) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double loadMs = msSince(timer);
    timer.restart();
    PlainCallback callback;
    HRESULT hr = S_OK;
    // "none" takes no branch and leaves hr at S_OK, so the run is just load and save. An unknown
    // name ends with 2, the code for wrong usage, before anything is saved.
    if (op == QLatin1String("delete")) {
        KPdfPagesOperaParam p;
        p.kind = KPdfOperaDeletePages;
        p.range.isList = true;
        // Parsing the list falls inside the operation's time, since the timer was restarted before
        // this chain.
        p.range.pages = parseList(a[4]);
        hr = doc->DeletePages(&p, &callback);
    } else if (op == QLatin1String("reverse")) {
        const int n = doc->GetPageCount();
        hr = doc->ReversePages(0, n - 1, n / 2, &callback);
    } else if (op == QLatin1String("insert")) {
        KPdfInsertPagesRequest r;
        r.count = kInsertCount;
        r.param.kind = KPdfOperaBlankPages;
        r.param.range.isList = true;
        r.param.range.pages = parseList(a[4]);
        r.setSizePoints(float(kPageSize.width()), float(kPageSize.height()));
        hr = doc->InsertBlankPages(&r, &callback);
    } else if (op != QLatin1String("none")) {
        return 2;
    }
    if (kFailed(hr)) {
        std::fprintf(stderr, "%s failed: 0x%08x\n", qPrintable(op), unsigned(hr));
        return 1;
    }
    const double opMs = msSince(timer);
    timer.restart();
    // The incremental save takes no path: it goes into the file that was opened. The bench
    // therefore hands over a copy and looks for the result there, not in a[3].
    const bool saved = incremental ? doc->save(&error) : doc->saveAs(a[3], compact, &error);
    if (!saved) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double saveMs = msSince(timer);
    // parseEngineTimes() reads this line as pairs of a word and a number, so a new value has to be
    // added as such a pair too.
    std::printf("load %.3f op %.3f save %.3f pages %d\n", loadMs, opMs, saveMs, doc->pageCount());
    return 0;
}

// engine detect <in> <settings folder>
// Prints "load <ms> detect <ms>" and "blank <i> <j> ..." (zero-based). The settings store (see
// writeDetectionSettings) is written by the bench beforehand, so that a run only reads it, as
// folio does; the user's is never read or written.
int engineDetect(const QStringList& a)
{
    if (a.size() != 2)
        return 2;
    // Set before the document is opened, so that opening and detection both see the bench's thread
    // count and resolution.
    KSettings::setStoreDirectory(a[1]);
    QString error;
    QElapsedTimer timer;
    timer.start();
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(a[0], &error);
    if (!doc) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double loadMs = msSince(timer);
    timer.restart();
    PlainCallback callback;
    QVector<int> blank;
    const HRESULT hr = doc->DetectEmptyPages(&blank, &callback);
    // Stricter than kFailed() in engineOps(): a success code other than zero also ends the run, so
    // a verdict is printed only after a plain success.
    if (hr != 0) {
        std::fprintf(stderr, "detection failed: 0x%08x\n", unsigned(hr));
        return 1;
    }
    const double detectMs = msSince(timer);
    // The layout is fixed by its readers. insideOf() takes the fourth word of the first line as
    // the detection time, and runEngineDetection() takes the page numbers after the first word of
    // the second line.
    std::printf("load %.3f detect %.3f\nblank", loadMs, detectMs);
    for (int i : qAsConst(blank))
        std::printf(" %d", i);
    std::printf("\n");
    return 0;
}

// Declared ahead for engineMain(): the definition stands further down, beside countPixels(), which
// it wraps.
int engineCount(const QStringList& a);

int engineMain(int argc, char** argv)
{
    KPdfBlankDetector::prepareProcess(); // as folio does
    QCoreApplication app(argc, argv);
    // Drops the program name and the word "engine" that main() has already tested, so the first
    // entry left is the sub-command.
    QStringList a = app.arguments().mid(2);
    if (a.isEmpty())
        return 2;
    const QString what = a.takeFirst();
    if (what == QLatin1String("ops"))
        return engineOps(a);
    if (what == QLatin1String("detect"))
        return engineDetect(a);
    if (what == QLatin1String("count"))
        return engineCount(a);
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Child processes: wall time from the first spawn to the last exit, peak RSS from wait4.

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened reads as empty. Callers that parse the text then find no
    // numbers or no match, and do not need a test of their own for a missing file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One command for runJobs(). The program in argv[0] may be a bare name, as it is looked up in
// PATH.
struct Job
{
    QStringList argv;
    QString stdoutPath; // empty: /dev/null
};

// What one batch of jobs cost. A default-made one is not valid, which serves as the answer when a
// run could not even be prepared, for instance when the input copy for an incremental save failed.
struct Measure
{
    bool ok = false;
    double seconds = -1;
    double peakMb = 0; // of one process; for several at once, the sum of their peaks
    QString error;
    // Tested before a time is compared or divided by, because a failed batch also carries a number
    // of seconds.
    bool valid() const { return ok && seconds >= 0; }
};

// A child's peak RSS from wait4 is never below its parent's at the spawn (Linux carries the
// high-water mark over fork and exec), which here would be the bench's own. So every job runs
// under GNU time, a small process, which reports the job's real peak.
const QString& timeTool()
{
    // Looked up once per process. An empty path makes runJobs() start the job directly and fall
    // back on the figure from wait4.
    static const QString path = QFileInfo(QStringLiteral("/usr/bin/time")).isExecutable()
                                    ? QStringLiteral("/usr/bin/time")
                                    : QString();
    return path;
}

// Starts all jobs at once, waits for each of them and returns one measure for the batch: time to
// the last exit, the sum of the peaks, and the first error seen unless a time-out replaces it.
// Error output and peaks go to stderr-<i>.txt and peak-<i>.txt in stderrDir, which the next call
// overwrites, so two batches must not use one folder at the same time.
Measure runJobs(const std::vector<Job>& jobs, const QString& stderrDir)
{
    Measure m;
    // -1 marks a job that did not start. Both the watchdog and the waiting loop pass over it;
    // kill() with a group made from -1 would otherwise aim at the wrong process.
    std::vector<pid_t> pids(jobs.size(), -1);
    // Guarded by the mutex once the watchdog runs. It tells the watchdog which pids still belong
    // to children of this batch.
    std::vector<char> reaped(jobs.size(), 0);
    std::mutex mutex;
    std::condition_variable allDone;
    bool finished = false;
    bool timedOut = false;
    const auto fileOf = [&stderrDir](const char* what, std::size_t i) {
        return QDir(stderrDir).filePath(
            QStringLiteral("%1-%2.txt").arg(QLatin1String(what)).arg(i));
    };

    // Taken before the first spawn, so the time includes process creation and, for several jobs,
    // the staggered start.
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        QStringList command = jobs[i].argv;
        if (!timeTool().isEmpty())
            command = QStringList{timeTool(), QStringLiteral("-f"), QStringLiteral("%M"),
                                  QStringLiteral("-o"), fileOf("peak", i)} +
                      command;
        // Owns the bytes that argv points into, so it must stay alive and unchanged until the
        // spawn has returned. It is filled completely before the first pointer is taken.
        std::vector<QByteArray> args;
        for (const QString& a : qAsConst(command))
            args.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        // The spawn call finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        const QByteArray out = jobs[i].stdoutPath.isEmpty() ? QByteArray("/dev/null")
                                                            : jobs[i].stdoutPath.toLocal8Bit();
        const QByteArray err = fileOf("stderr", i).toLocal8Bit();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // A process group of its own, so a time-out can end the job under the time tool too.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t pid = -1;
        // Returns the error number itself and does not set errno, hence strerror(rc) below. With
        // the time tool in front, a missing job program does not fail here: time starts, cannot
        // run it and exits with a non-zero status, which the waiting loop reports.
        const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            m.error = QStringLiteral("cannot start %1: %2")
                          .arg(command.first(), QString::fromLocal8Bit(strerror(rc)));
            // The remaining jobs are still started and waited for, so no child is left behind. The
            // error set here makes the batch fail at the end.
            reaped[i] = 1;
            continue;
        }
        pids[i] = pid;
    }

    // Kills what still runs after the time-out. The group leader is not reaped before this
    // thread has let go of it, so its pid, and the group's, cannot have been reused.
    std::thread watchdog([&] {
        // The lock is held from the wake-up to the last kill. The main thread needs the same lock
        // to reap a child, so none of these pids can become free while the loop runs.
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is also tested before the first wait, so a batch that finished before this
        // thread got going ends it at once instead of after the full time-out.
        if (allDone.wait_for(lock, std::chrono::seconds(kJobTimeoutS), [&] { return finished; }))
            return;
        // The main thread reads this flag after join(), so it needs no lock there.
        timedOut = true;
        for (std::size_t i = 0; i < pids.size(); ++i)
            if (pids[i] > 0 && !reaped[i])
                kill(-pids[i], SIGKILL);
    });

    Clock::time_point last = start;
    // False from the start if a spawn failed, even when all the jobs that did start succeed.
    bool allOk = m.error.isEmpty();
    for (std::size_t i = 0; i < pids.size(); ++i) {
        if (pids[i] <= 0)
            continue;
        siginfo_t info{};
        // Waits for the exit but leaves the child unreaped (WNOWAIT), so its pid stays taken until
        // wait4 below runs under the lock. Blocking in wait4 itself would mean holding the lock
        // for the whole job and shutting the watchdog out. An interrupted wait is tried again.
        while (waitid(P_PID, id_t(pids[i]), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        // Jobs are waited for in the order they were started. One that ended earlier than its
        // predecessor returns at once, so the final value is the moment the last one was seen to
        // end. It is read before the lock and the peak file, which then do not count for that job.
        last = std::max(last, Clock::now());
        int status = 0;
        struct rusage usage
        {
        };
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Does not block, as the child has already exited. The usage it returns is needed only
            // when there is no time tool.
            wait4(pids[i], &status, 0, &usage);
            reaped[i] = 1;
        }
        double peakKb = double(usage.ru_maxrss);
        if (!timeTool().isEmpty()) {
            // The last line; a failed job has "Command exited with non-zero status" above it.
            const QStringList lines = QString::fromLatin1(readAll(fileOf("peak", i)))
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            peakKb = lines.isEmpty() ? 0 : lines.last().trimmed().toDouble();
        }
        m.peakMb += peakKb / 1024.0;
        // A child that was ended by a signal counts as failed too, and the message shows the
        // signal as a negative number: -9 for SIGKILL.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            allOk = false;
            // Cut to 400 bytes and put on one line, since the text ends up in a list item of the
            // report.
            const QString why =
                QString::fromLocal8Bit(readAll(fileOf("stderr", i)).left(400)).simplified();
            if (m.error.isEmpty())
                m.error = QStringLiteral("%1 exited with %2: %3")
                              .arg(QFileInfo(jobs[i].argv.first()).fileName())
                              .arg(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status))
                              .arg(why);
        }
    }
    {
        // Set under the lock, so the watchdog cannot test the flag and then miss the notification
        // that follows.
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    allDone.notify_all();
    watchdog.join();
    // Replaces an earlier message such as "exited with -9", which would only show the effect of
    // the kill.
    if (timedOut)
        m.error = QStringLiteral("killed after %1 s").arg(kJobTimeoutS);
    m.ok = allOk && !timedOut;
    m.seconds = std::chrono::duration<double>(last - start).count();
    return m;
}

// Runs once; a short job runs five times and the fastest counts (with its own peak): on a
// shared virtual machine the same job varies by a third between runs.
Measure best(const std::function<Measure()>& run)
{
    // A failed first run is returned as it is, without repeats. Since a short job is run again,
    // the function passed in must put back its own starting state each time, for example remove
    // the old output or copy the input anew. Files on disk afterwards are those of the last run.
    Measure m = run();
    if (!m.valid() || m.seconds >= 3.0)
        return m;
    for (int i = 0; i < 4; ++i) {
        const Measure again = run();
        // One failure among the repeats makes the whole measurement fail, even if the earlier runs
        // were good: a job that works only sometimes gets no time.
        if (!again.valid())
            return again;
        if (again.seconds < m.seconds)
            m = again;
    }
    return m;
}

// Runs a tool once and gives the first line it wrote, or "?" when it failed. The error output is
// read from stderr-0.txt, the name runJobs() gives to the first job of a batch.
QString firstLineOf(const QStringList& argv, bool fromStderr)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const Measure m = runJobs({{argv, out}}, dir.path());
    if (!m.ok)
        return QStringLiteral("?");
    const QByteArray text =
        fromStderr ? readAll(dir.filePath(QStringLiteral("stderr-0.txt"))) : readAll(out);
    return QString::fromLocal8Bit(text).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// ---------------------------------------------------------------------------------------------
// The files.

struct Special
{
    const char* label;
    // The label that score() compares verdicts with: true when the page must be reported as blank.
    bool blank;
    // PDF drawing operators, passed on to the page as they stand.
    QByteArray marks;
    // Whether the page shows "Page N". Without it the page has no number to read back, and
    // checkResult() passes over it.
    bool title;
    KPdfFixtures::Page::Annotation annotation = KPdfFixtures::Page::Annotation::None;
};

// The labelled kinds of the detector's tests: what must count as blank and what must not.
QVector<Special> specials()
{
    using A = KPdfFixtures::Page::Annotation;
    const QByteArray image = QByteArray("q 40 0 0 40 280 400 cm BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx "
                                        "ID 00408020> EI Q");
    // Seven of the fourteen kinds are blank, and the values sit close to the detector's limits.
    // The faint patch at 0.93 grey is a sample of about 237, a darkness of 18 and so below 32. The
    // mark in the margin ends at 13 points, inside the 18 ignored ones, while the page number
    // stands at 30 points and counts. The order matters, as writeCorpus() deals the kinds out by
    // index.
    return {
        {"nothing", true, {}, false},
        {"text", false, {}, true},
        {"white rectangle", true, "1 g 50 50 495 742 re f", false},
        {"white text", true, "1 g BT /F1 36 Tf 100 400 Td (Invisible) Tj ET", false},
        {"faint speck", true, "0.95 g 300 420 3 3 re f", false},
        {"faint patch", true, "0.93 g 200 300 150 150 re f", false},
        {"mark in the margin", true, "0 g 5 5 8 8 re f", false},
        {"page number", false, "0 g BT /F1 10 Tf 292 30 Td (8) Tj ET", false},
        {"thin line", false, "0 G 0.5 w 100 421 m 495 421 l S", false},
        {"dark dot", false, "0 g 297 420 2 2 re f", false},
        {"visible annotation", false, {}, false, A::Visible},
        {"hidden annotation", true, {}, false, A::Hidden},
        {"small image", false, image, false},
        {"grey scribble", false, "0.5 G 2 w 100 100 m 400 600 l S", false},
    };
}

// Some vector graphics: strokes, a curve, filled shapes.
QByteArray graphicsMarks()
{
    // Wrapped in q and Q, so that colours and line widths set here do not carry over into other
    // content of the page.
    return "q 0 0 0.6 RG 2 w 72 560 m 300 700 l 540 560 l S 0.8 0.2 0.2 rg 120 470 200 70 re f "
           "0.1 0.5 0.1 RG 1 w 300 260 m 350 400 420 180 520 330 c S 0.4 g 80 200 m 180 200 l "
           "130 290 l h f Q";
}

// A 32 x 32 grey gradient as an inline image (hex, so no binary data can end it early).
QByteArray imageMarks()
{
    // Two hex digits per sample. The lowest value is 0x40 and the mask keeps the sum at or below
    // 0xff, so no sample can need a third digit and shift those after it.
    QByteArray hex;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            hex += QByteArray::number(0x40 + ((x * 3 + y * 2) & 0xbf), 16).rightJustified(2, '0');
    // The ">" ends the hex data; it has to come right after the last sample and before EI.
    return "q 180 0 0 180 216 470 cm BI /W 32 /H 32 /CS /G /BPC 8 /F /AHx ID " + hex + "> EI Q";
}

// A generated file together with the truth about it. checkResult() and score() judge all results
// by these vectors, which are indexed by zero-based page.
struct Corpus
{
    QString path;
    int pages = 0;
    QVector<bool> blank; // labelled
    QVector<int> number; // the "Page N" a page shows, 0 when it shows none
    int specialPages = 0;
    int blankPages = 0;
};

// Every 20th page (from the 12th) is one of the labelled kinds in turn; of the others, every
// tenth has vector graphics and every tenth an image; all show a title and three lines of text.
bool writeCorpus(const QString& path, int pages, Corpus* corpus, QString* error)
{
    const QVector<Special> kinds = specials();
    const QByteArray graphics = graphicsMarks();
    const QByteArray image = imageMarks();
    QVector<KPdfFixtures::Page> out(pages);
    corpus->path = path;
    corpus->pages = pages;
    // fill() with a size also resizes, so both vectors have one entry per page before the loop
    // sets single ones.
    corpus->blank.fill(false, pages);
    corpus->number.fill(0, pages);
    for (int i = 0; i < pages; ++i) {
        KPdfFixtures::Page& p = out[i];
        p.size = kPageSize;
        // Such pages have a last digit of 1 in their index, so they never meet the 3 and 6 that
        // choose graphics and images below.
        if (i % 20 == 11) {
            // Pages 11, 31, 51 and so on take kinds 0, 1, 2 and start over after 13. In 2,000
            // pages that makes 100 labelled ones: seven full turns with 7 blank kinds each, then
            // "nothing" and "text", so 50 are blank.
            const Special& s = kinds[(i / 20) % kinds.size()];
            p.marks = s.marks;
            p.annotation = s.annotation;
            if (s.title)
                p.title = QStringLiteral("Page %1").arg(i + 1);
            corpus->blank[i] = s.blank;
            ++corpus->specialPages;
            corpus->blankPages += s.blank ? 1 : 0;
        } else {
            p.title = QStringLiteral("Page %1").arg(i + 1);
            p.text = QStringLiteral("A benchmark document of %1 pages, made for timing page "
                                    "operations.\nEvery page shows its number in large type and "
                                    "three lines of small text.\nSome pages also carry vector "
                                    "graphics or an image.")
                         .arg(pages);
            if (i % 10 == 3)
                p.marks = graphics;
            else if (i % 10 == 6)
                p.marks = image;
        }
        // Follows the title and not the kind, so the labelled kind "text", which has a title, can
        // be read back like an ordinary page.
        if (!p.title.isEmpty())
            corpus->number[i] = i + 1;
    }
    return KPdfFixtures::writePdf(path, out, QByteArray("folioshift-bench"), error);
}

// ---------------------------------------------------------------------------------------------
// Page lists. The result of an operation is a run of segments, each a source range (one-based,
// inclusive, descending for a reversal) of the input file or of the 20-page blank file.

struct Segment
{
    // Chooses the source: true for the blank file, false for the input.
    bool blank;
    int first;
    int last;
};

// One page operation told in three ways that must agree: `list` drives the engine, `segments`
// become the arguments of the peers, and `expected` is what both have to produce. The last is
// worked out from the segments, so a change to the list alone would make the engine's result count
// as wrong.
struct Operation
{
    QString name;          // delete, reverse, insert
    QString title;         // for the tables
    std::vector<int> list; // for the engine (zero-based)
    std::vector<Segment> segments;
    std::vector<int> expected; // zero-based source page per output page, -1 for a blank page
};

// Marks the deleted pages, then gathers each run of pages in between into one segment. Of 6 pages
// with index 2 deleted, 1-2 and 4-6 remain. Neighbouring deletions leave no empty segment. The
// input is zero-based, the output one-based.
std::vector<Segment> keptSegments(int pages, const std::vector<int>& deleted)
{
    std::vector<char> gone(std::size_t(pages), 0);
    for (int d : deleted)
        gone[std::size_t(d)] = 1;
    std::vector<Segment> out;
    for (int i = 0; i < pages;) {
        if (gone[std::size_t(i)]) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < pages && !gone[std::size_t(j + 1)])
            ++j;
        out.push_back({false, i + 1, j + 1});
        i = j + 1;
    }
    return out;
}

// Lists the source page of each output page in order: the segment 3 to 1 gives 2, 1, 0, and a
// blank segment 1 to 20 gives twenty times -1.
std::vector<int> expand(const std::vector<Segment>& segments)
{
    std::vector<int> out;
    for (const Segment& s : segments) {
        const int step = s.last >= s.first ? 1 : -1;
        // The end is tested after the page is added, so a segment of one page works and the same
        // loop can count down.
        for (int p = s.first;; p += step) {
            out.push_back(s.blank ? -1 : p - 1);
            if (p == s.last)
                break;
        }
    }
    return out;
}

// Builds delete, reverse and insert, in this order. The report calls it again for the titles and
// matches them by index with the stored results, so for a given page count it has to return the
// same operations in the same order each time.
std::vector<Operation> operationsFor(int pages)
{
    std::vector<Operation> ops;
    {
        Operation op;
        op.name = QStringLiteral("delete");
        op.title = QStringLiteral("delete %1 scattered pages").arg(kDeleteCount);
        std::vector<int> all(static_cast<std::size_t>(pages));
        std::iota(all.begin(), all.end(), 0);
        // A fixed seed, varied by page count, so engine and peers get the same pages and a later
        // run of the same build deletes them again.
        std::mt19937 random(20240601u + unsigned(pages));
        std::shuffle(all.begin(), all.end(), random);
        // The first entries of a shuffled list of all pages, so no page can be chosen twice.
        op.list.assign(all.begin(), all.begin() + std::min(pages - 1, kDeleteCount));
        // Puts the choice back in page order; the pages stay scattered, but the list handed to the
        // engine ascends.
        std::sort(op.list.begin(), op.list.end());
        op.segments = keptSegments(pages, op.list);
        ops.push_back(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("reverse");
        op.title = QStringLiteral("reverse");
        // A single descending range. The list stays empty, because the engine reverses by first
        // and last page.
        op.segments = {{false, pages, 1}};
        ops.push_back(op);
    }
    {
        Operation op;
        op.name = QStringLiteral("insert");
        op.title = QStringLiteral("insert %1 blank pages at %2 points")
                       .arg(kInsertCount)
                       .arg(kInsertPoints);
        int from = 1;
        for (int k = 0; k < kInsertPoints; ++k) {
            // After page index `after`: spread evenly, none at the very ends.
            const int after = int((k + 0.5) * pages / kInsertPoints);
            // With 2,000 pages the points are 40 apart: after index 20, 60, 100, up to 1980. The
            // first source segment is then 1-21, followed by blanks, then 22-61.
            op.list.push_back(after);
            // In a file with fewer pages than points two insertions can fall on the same page.
            // There is then no source page between them, and an empty segment would read as a
            // descending range.
            if (after + 1 >= from)
                op.segments.push_back({false, from, after + 1});
            op.segments.push_back({true, 1, kInsertCount});
            from = after + 2;
        }
        // The pages behind the last insertion point, 1982-2000 in a file of 2,000.
        if (from <= pages)
            op.segments.push_back({false, from, pages});
        ops.push_back(op);
    }
    for (Operation& op : ops)
        op.expected = expand(op.segments);
    return ops;
}

// Writes the range as the tools take it. A first page above the last, as in 2000-1, means
// descending order; a single page is written without a dash.
QString range(const Segment& s)
{
    return s.first == s.last ? QString::number(s.first)
                             : QStringLiteral("%1-%2").arg(s.first).arg(s.last);
}

QStringList pdftkArgs(const QString& in, const QString& blank, const Operation& op,
                      const QString& out)
{
    // Builds commands such as: pdftk A=in B=blank cat A1-21 B1-20 A22-61 output out. The letters
    // are handles for the two files, and each range carries the letter of its source.
    QStringList a{QStringLiteral("pdftk"), QStringLiteral("A=") + in};
    const bool blanks = std::any_of(op.segments.begin(), op.segments.end(),
                                    [](const Segment& s) { return s.blank; });
    // B is named only when a segment uses it, so that delete and reverse do not make pdftk open a
    // second file and pay for it.
    if (blanks)
        a << QStringLiteral("B=") + blank;
    a << QStringLiteral("cat");
    for (const Segment& s : op.segments)
        a << (s.blank ? QStringLiteral("B") : QStringLiteral("A")) + range(s);
    a << QStringLiteral("output") << out;
    return a;
}

// Consecutive segments of one file join into one comma-separated list, as both tools take it.
QStringList groupedArgs(const QString& in, const QString& blank, const Operation& op)
{
    // A deletion becomes the input once with a long list such as 1-4,6-9. An insertion alternates,
    // input 1-21, blank 1-20, input 22-61, and names the input again for each piece.
    QStringList a;
    for (std::size_t i = 0; i < op.segments.size();) {
        const bool isBlank = op.segments[i].blank;
        QStringList ranges;
        for (; i < op.segments.size() && op.segments[i].blank == isBlank; ++i)
            ranges << range(op.segments[i]);
        a << (isBlank ? blank : in) << ranges.join(QLatin1Char(','));
    }
    return a;
}

QStringList mutoolMergeArgs(const QString& in, const QString& blank, const Operation& op,
                            const QString& out)
{
    return QStringList{QStringLiteral("mutool"), QStringLiteral("merge"), QStringLiteral("-o"),
                       out} +
           groupedArgs(in, blank, op);
}

// --empty starts from a new document and copies the pages in: with the input as the primary
// file qpdf takes 80-90 s for a 20,000-page reversal, against some 3 s this way.
QStringList qpdfArgs(const QString& in, const QString& blank, const Operation& op,
                     const QString& out)
{
    return QStringList{QStringLiteral("qpdf"), QStringLiteral("--empty"),
                       QStringLiteral("--pages")} +
           groupedArgs(in, blank, op) + QStringList{QStringLiteral("--"), out};
}

// ---------------------------------------------------------------------------------------------
// Checking results with independent tools.

int qpdfPageCount(const QString& path, const QString& dir)
{
    const QString out = QDir(dir).filePath(QStringLiteral("npages.txt"));
    const Measure m =
        runJobs({{{QStringLiteral("qpdf"), QStringLiteral("--show-npages"), path}, out}}, dir);
    // -1 equals no expected size, so a result that qpdf cannot read is reported as wrong and not
    // passed over.
    return m.ok ? readAll(out).trimmed().toInt() : -1;
}

int shownNumber(const QString& path, int page, const QString& dir)
{
    const QString out = QDir(dir).filePath(QStringLiteral("text.txt"));
    const QString n = QString::number(page);
    runJobs({{{QStringLiteral("pdftotext"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, path,
               QStringLiteral("-")},
              out}},
            dir);
    const QString text = QString::fromUtf8(readAll(out));
    if (text.trimmed().isEmpty())
        return -1; // nothing: a blank page
    // Matches the title only. The small text says "2000 pages" and "Every page", but has no
    // capital "Page" followed by a number.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\bPage (\\d+)\\b")).match(text);
    // 0 stands for a page with text but no title. It cannot be mistaken for a title, since those
    // count from 1.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Page count, and the pages at a few places in the result (from the labels of the source).
QString checkResult(const QString& path, const Corpus& corpus, const Operation& op,
                    const QString& dir)
{
    // Comes first, because the probes below index `expected` by output page, which makes sense
    // only if the counts agree.
    const int count = qpdfPageCount(path, dir);
    if (count != int(op.expected.size()))
        return QStringLiteral("%1 pages, not %2").arg(count).arg(op.expected.size());
    const int n = count;
    // Spread over the file with uneven steps: for 1,000 pages the indices 0, 142, 333, 501 and
    // 999. Each probe costs a pdftotext process, so only a few pages are read.
    std::vector<int> probes{0, n / 7, n / 3, n / 2 + 1, n - 1};
    // One place that must be a new blank page, when there are any.
    const auto blank = std::find(op.expected.begin(), op.expected.end(), -1);
    // Three pages into the first run of 20 blanks, so the probe lies inside the run and not on its
    // edge.
    if (blank != op.expected.end())
        probes.push_back(int(blank - op.expected.begin()) + 3);
    for (int at : probes) {
        // Needed for tiny results. Deleting 199 of 200 pages leaves one page, and n / 2 + 1 would
        // then point behind it.
        at = std::clamp(at, 0, n - 1);
        const int source = op.expected[std::size_t(at)];
        if (source >= 0 && corpus.number[source] == 0)
            continue; // a page without a title: nothing to read back
        const int want = source < 0 ? -1 : corpus.number[source];
        const int got = shownNumber(path, at + 1, dir);
        if (got != want)
            return QStringLiteral("page %1 shows %2, not %3").arg(at + 1).arg(got).arg(want);
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Detection pipelines of the peers: render, then count ink pixels by the engine's own rule
// (darkness of 1/8 or more, inside the same margin, below the same threshold = blank).

struct Detection
{
    // Time and memory of the pipeline. For peers that count pixels, the time of that count is
    // added to the seconds of the processes.
    Measure measure;
    QVector<bool> blank;  // per page
    // -1 until score() has run; the report then shows "-" instead of an error count.
    int falseBlank = -1;  // pages with a visible mark called blank
    int missedBlank = -1; // blank pages not found
    double countSeconds = 0;
    double insideMs = 0; // the engine's: detection alone, without process start and opening
};

// Gives the share of ink pixels inside the margin of a binary grey picture, in parts per million.
// It returns false and leaves *ppm alone when the file is missing, malformed, shorter than its
// header says or not of 255 grey levels, and countPixels() then treats the page as having no
// picture.
bool readPgmInk(const QString& path, double* ppm)
{
    const QByteArray data = readAll(path);
    // "P5", width, height, maximum, each after white space (and maybe comments).
    int pos = 0;
    QList<int> fields;
    if (!data.startsWith("P5"))
        return false;
    pos = 2;
    while (fields.size() < 3 && pos < data.size()) {
        // A comment runs to the end of its line, and more white space or another comment may
        // follow, so both are skipped in one loop.
        while (pos < data.size() && (isspace(uchar(data[pos])) || data[pos] == '#')) {
            if (data[pos] == '#')
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        int v = 0;
        bool any = false;
        while (pos < data.size() && isdigit(uchar(data[pos]))) {
            v = v * 10 + (data[pos] - '0');
            ++pos;
            any = true;
        }
        // Without this test a header that breaks off or holds a stray character would be taken as
        // the number 0.
        if (!any)
            return false;
        fields << v;
    }
    ++pos; // the single white-space character before the samples
    // value() gives 0 for a field that was not read, so the sizes can be fetched before the number
    // of fields is tested.
    const int w = fields.value(0), h = fields.value(1);
    // The maximum must be 255, because the loop below reads one byte per sample. The product is
    // taken in 64 bits, so large sizes in a header cannot overflow and slip past the length test.
    if (fields.size() != 3 || fields[2] != 255 || qint64(w) * h > data.size() - pos)
        return false;
    const int margin = int(std::lround(kMarginPoints * kPeerDpi / 72.0));
    int x0 = margin, y0 = margin, x1 = w - margin, y1 = h - margin;
    // A picture too small to have anything left inside the margin is counted as a whole.
    if (x1 <= x0 || y1 <= y0) {
        x0 = y0 = 0;
        x1 = w;
        y1 = h;
    }
    const uchar* samples = reinterpret_cast<const uchar*>(data.constData()) + pos;
    qint64 ink = 0;
    // Each comparison adds 0 or 1. For a 170 x 220 picture it covers columns 5 to 164 and rows 5
    // to 214.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ink += (255 - samples[qint64(y) * w + x]) >= kInkDarkness;
    *ppm = double(ink) * 1e6 / double(qint64(x1 - x0) * (y1 - y0));
    return true;
}

// The page number is the last run of digits in the file name (pdftoppm pads it, mutool not).
int pageOfFile(const QString& name)
{
    // For p-0012.pgm as for m12.pgm this is 12. A name without a number gives 0, which
    // countPixels() rejects, as pages count from 1.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+)\\.pgm$")).match(name);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Judges all pictures of a folder on several threads and writes one verdict per page into
// d->blank. It can only turn d->measure.ok from true to false, so the caller has to set it to true
// beforehand.
void countPixels(const QString& dir, int pages, int threads, Detection* d)
{
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.pgm")}, QDir::Files);
    // Each worker writes the slot of its own picture's page, so the slots need no lock as long as
    // a page has one picture. Elements of vector<bool> share storage and would not allow this.
    std::vector<int> verdict(std::size_t(pages), -1); // 1 blank, 0 not, -1 missing
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // fetch_add gives each index to one worker, so a thread with quick pictures simply
            // takes more of them, and a worker ends when the index passes the last file.
            for (int i; (i = next.fetch_add(1)) < files.size();) {
                const int page = pageOfFile(files[i]);
                double ppm = 0;
                if (page >= 1 && page <= pages && readPgmInk(QDir(dir).filePath(files[i]), &ppm))
                    verdict[std::size_t(page - 1)] = ppm < kThresholdPpm ? 1 : 0;
            }
        });
    for (std::thread& t : workers)
        t.join();
    d->blank.fill(false, pages);
    for (int i = 0; i < pages; ++i) {
        // Only the first missing page is named; the test for an empty error keeps later ones from
        // replacing it.
        if (verdict[std::size_t(i)] < 0 && d->measure.error.isEmpty()) {
            d->measure.ok = false;
            d->measure.error = QStringLiteral("no picture of page %1").arg(i + 1);
        }
        // A missing page counts as not blank here.
        d->blank[i] = verdict[std::size_t(i)] == 1;
    }
}

// engine count <folder> <pages> <threads>: the peers' pixel count as a process of its own, for
// detect_real_files.sh. Prints "blank <i> <j> ..." (zero-based); 1 when a page has no picture.
int engineCount(const QStringList& a)
{
    if (a.size() != 3)
        return 2;
    Detection d;
    // No job has run in this process, so the measure starts as good and countPixels() lowers it if
    // a picture is missing.
    d.measure.ok = true;
    const int pages = a[1].toInt();
    // A thread count of zero, or one that is not a number, becomes 1; with no worker at all, every
    // page would be reported as missing.
    countPixels(a[0], pages, std::max(1, a[2].toInt()), &d);
    std::printf("blank");
    for (int i = 0; i < d.blank.size(); ++i)
        if (d.blank[i])
            std::printf(" %d", i);
    std::printf("\n");
    if (!d.measure.error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(d.measure.error));
    // The verdicts are printed in either case; the exit code tells the script whether they cover
    // all pages.
    return d.measure.error.isEmpty() ? 0 : 1;
}

void score(const Corpus& corpus, Detection* d)
{
    // A pipeline that failed early has no verdicts or too few. Its error counts stay at -1 instead
    // of being taken from part of the file.
    if (d->blank.size() != corpus.pages)
        return;
    // From -1 to zero: from here on the numbers are real counts. Each page adds at most one error,
    // to one of the two.
    d->falseBlank = d->missedBlank = 0;
    for (int i = 0; i < corpus.pages; ++i) {
        d->falseBlank += d->blank[i] && !corpus.blank[i];
        d->missedBlank += !d->blank[i] && corpus.blank[i];
    }
}

// `parts` page ranges of nearly equal size, one-based, inclusive.
std::vector<std::pair<int, int>> split(int pages, int parts)
{
    std::vector<std::pair<int, int>> out;
    // Never more parts than pages, so no range is empty. It needs at least one page.
    parts = std::clamp(parts, 1, pages);
    for (int k = 0; k < parts; ++k) {
        // Each range starts right behind the end of the previous one, as both use the same
        // rounded-down product. 10 pages in 3 parts give 1-3, 4-6 and 7-10. The product is taken
        // in 64 bits so that it cannot overflow.
        const int first = int(qint64(pages) * k / parts) + 1;
        const int last = int(qint64(pages) * (k + 1) / parts);
        out.push_back({first, last});
    }
    return out;
}

// Inkcov prints its coverage as text, while the other two write pictures for countPixels() to
// judge.
enum class Peer { Inkcov, Pdftoppm, MutoolDraw };

// Runs one peer over the corpus, split into page ranges with one process each, turns its output
// into verdicts and scores them. The time covers rendering and counting, as the engine's time also
// covers both.
Detection runPeerDetection(Peer peer, const Corpus& corpus, int processes, const QString& work)
{
    const auto once = [&](Detection* d) {
        const QString dir = QDir(work).filePath(QStringLiteral("render"));
        // Starts with an empty folder, so pictures of an earlier run or of another peer cannot
        // stand in for pages this one did not write.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        std::vector<Job> jobs;
        const auto ranges = split(corpus.pages, processes);
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            const QString first = QString::number(ranges[k].first);
            const QString last = QString::number(ranges[k].second);
            Job job;
            switch (peer) {
            case Peer::Inkcov:
                job.argv = QStringList{QStringLiteral("gs"),
                                       QStringLiteral("-q"),
                                       QStringLiteral("-dNOPAUSE"),
                                       QStringLiteral("-dBATCH"),
                                       QStringLiteral("-dSAFER"),
                                       QStringLiteral("-r%1").arg(kPeerDpi),
                                       QStringLiteral("-sDEVICE=inkcov"),
                                       QStringLiteral("-dFirstPage=") + first,
                                       QStringLiteral("-dLastPage=") + last,
                                       QStringLiteral("-o"),
                                       QStringLiteral("-"),
                                       corpus.path};
                // One file per process. Read back in the order of k they give the pages in
                // document order, which matters because the lines carry no page number.
                job.stdoutPath = QDir(dir).filePath(QStringLiteral("inkcov-%1.txt").arg(k));
                break;
            case Peer::Pdftoppm:
                job.argv = QStringList{QStringLiteral("pdftoppm"),
                                       QStringLiteral("-r"),
                                       QString::number(kPeerDpi),
                                       QStringLiteral("-gray"),
                                       QStringLiteral("-f"),
                                       first,
                                       QStringLiteral("-l"),
                                       last,
                                       corpus.path,
                                       QDir(dir).filePath(QStringLiteral("p"))};
                break;
            case Peer::MutoolDraw:
                job.argv = QStringList{QStringLiteral("mutool"),
                                       QStringLiteral("draw"),
                                       QStringLiteral("-q"),
                                       QStringLiteral("-r"),
                                       QString::number(kPeerDpi),
                                       QStringLiteral("-c"),
                                       QStringLiteral("gray"),
                                       QStringLiteral("-o"),
                                       QDir(dir).filePath(QStringLiteral("m%d.pgm")),
                                       corpus.path,
                                       first + QLatin1Char('-') + last};
                break;
            }
            jobs.push_back(job);
        }
        // The processes write their pictures below `work` too, but the logs of runJobs() lie
        // outside the render folder.
        d->measure = runJobs(jobs, work);
        if (!d->measure.ok)
            return;
        const Clock::time_point start = Clock::now();
        if (peer == Peer::Inkcov) {
            d->blank.clear();
            const QRegularExpression line(
                QStringLiteral("^\\s*([0-9.]+)\\s+([0-9.]+)\\s+([0-9.]+)\\s+([0-9.]+)\\s+CMYK"));
            for (std::size_t k = 0; k < jobs.size(); ++k) {
                const QStringList lines =
                    QString::fromLatin1(readAll(jobs[k].stdoutPath)).split(QLatin1Char('\n'));
                for (const QString& l : lines) {
                    // Lines that are not four numbers followed by CMYK, such as a warning, are
                    // passed over and do not count as a page.
                    const QRegularExpressionMatch m = line.match(l);
                    if (!m.hasMatch())
                        continue;
                    double sum = 0;
                    for (int c = 1; c <= 4; ++c)
                        sum += m.captured(c).toDouble();
                    // A printed 0.00001 equals the threshold and is not below it, so the smallest
                    // coverage that can be printed already makes the page not blank.
                    d->blank << (sum < kInkcovThreshold);
                }
            }
            // Verdicts are matched to pages by position, so a single line too few or too many
            // would shift the rest. The run then counts as failed.
            if (d->blank.size() != corpus.pages) {
                d->measure.ok = false;
                d->measure.error = QStringLiteral("inkcov reported %1 pages").arg(d->blank.size());
            }
        } else {
            // As many threads as there were processes, so the count uses the same number of
            // processors as the rendering.
            countPixels(dir, corpus.pages, processes, d);
        }
        d->countSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Added before the render folder is removed, so the clean-up costs the peer nothing.
        d->measure.seconds += d->countSeconds;
        QDir(dir).removeRecursively();
    };
    Detection d;
    once(&d);
    // A run under two seconds, counting included, gets two more and the fastest valid one is kept
    // whole, verdicts and all. Unlike in best(), a repeat that fails is dropped and the earlier
    // result stands.
    if (d.measure.valid() && d.measure.seconds < 2.0)
        for (int i = 0; i < 2; ++i) {
            Detection again;
            once(&again);
            if (again.measure.valid() && again.measure.seconds < d.measure.seconds)
                d = again;
        }
    score(corpus, &d);
    return d;
}

// A settings store in `folder` for the engine's detection runs.
bool writeDetectionSettings(const QString& folder, int threads, int dpi)
{
    if (!QDir().mkpath(folder))
        return false;
    // Must come before the KSettings object is made, so that the values go into this folder. It
    // changes the store for the bench process itself, and the next call moves it on.
    KSettings::setStoreDirectory(folder);
    KSettings settings;
    settings.setValue(QStringLiteral("BlankPages/threads"), threads);
    settings.setValue(QStringLiteral("BlankPages/resolution"), dpi);
    // Writes the values out now, because the engine process that reads them is started soon after
    // and only sees what is on disk. The status is asked afterwards to catch a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// The engine's own detection time (ms) from its first output line, 0 when there is none.
double insideOf(const QByteArray& text)
{
    // In "load 12.345 detect 67.890" the words count from 0, so number 3 is 67.890. Missing text
    // converts to 0, which callers treat as a failed run.
    return QString::fromLatin1(text)
        .section(QLatin1Char('\n'), 0, 0)
        .section(QLatin1Char(' '), 3, 3)
        .toDouble();
}

QString detectionStore(const QString& work, int threads, int dpi)
{
    // One folder for each pair of values, such as settings-2-50, so runs with different settings
    // can alternate without rewriting a store in between.
    return QDir(work).filePath(QStringLiteral("settings-%1-%2").arg(threads).arg(dpi));
}

// One thread, then two, `pairs` times over, and the median of each pair's ratio of the
// engine's own detection times. The machine's speed drifts from one run to the next by more
// than the difference measured; runs side by side in time see the same machine. 0 on failure.
double pairedScaling(const QString& self, const Corpus& corpus, const QString& work, int pairs)
{
    const QString out = QDir(work).filePath(QStringLiteral("engine-paired.txt"));
    for (int threads : {1, 2})
        if (!writeDetectionSettings(detectionStore(work, threads, 50), threads, 50))
            return 0;
    const auto once = [&](int threads) {
        const QString store = detectionStore(work, threads, 50);
        const Measure m = runJobs(
            {{{self, QStringLiteral("engine"), QStringLiteral("detect"), corpus.path, store}, out}},
            work);
        // Returns 0 for a run that failed, so an old or half-written output file is not taken for
        // a time.
        return m.valid() ? insideOf(readAll(out)) : 0.0;
    };
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        const double one = once(1);
        const double two = once(2);
        // One failed run gives up the whole comparison. It also keeps the division below from
        // dividing by zero.
        if (one <= 0 || two <= 0)
            return 0;
        // Above 1 when two threads are faster: 1,000 ms against 550 ms gives 1.82.
        ratios.push_back(one / two);
    }
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    // The middle one; for the 9 pairs benchMain() asks for, that is the fifth in order, so a few
    // disturbed pairs at either end do not move it.
    return ratios[ratios.size() / 2];
}

// Detects on the corpus with the given thread count and resolution, in a child process, and scores
// the pages it names. Both settings reach the child through a store on disk, not through its
// arguments.
Detection runEngineDetection(const QString& self, const Corpus& corpus, int threads, int dpi,
                             const QString& work)
{
    const QString out = QDir(work).filePath(QStringLiteral("engine-detect.txt"));
    const QString store = detectionStore(work, threads, dpi);
    Detection d;
    // Done once before the timed runs, so that writing the settings is not part of any time.
    if (!writeDetectionSettings(store, threads, dpi)) {
        d.measure.error = QStringLiteral("cannot write the settings in %1").arg(store);
        return d;
    }
    QByteArray text;
    d.measure = best([&] {
        const Measure m = runJobs(
            {{{self, QStringLiteral("engine"), QStringLiteral("detect"), corpus.path, store}, out}},
            work);
        // Overwritten by each run, so the verdicts parsed below are those of the last one. Only
        // the times are chosen as the fastest.
        text = readAll(out);
        // The engine's own detection time, fastest of the runs: what the thread count governs.
        const double inside = insideOf(text);
        if (m.valid() && inside > 0 && (d.insideMs <= 0 || inside < d.insideMs))
            d.insideMs = inside;
        return m;
    });
    if (!d.measure.ok)
        return d;
    // The engine lists blank pages only, so each page starts as not blank. With none found the
    // second line is just "blank" and the loop below has nothing to do.
    d.blank.fill(false, corpus.pages);
    const QString blankLine =
        QString::fromLatin1(text).section(QLatin1Char('\n'), 1, 1).section(QLatin1Char(' '), 1);
    for (const QString& s : blankLine.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int i = s.toInt();
        // A number outside the file is ignored, so it cannot be used as an index.
        if (i >= 0 && i < corpus.pages)
            d.blank[i] = true;
    }
    score(corpus, &d);
    return d;
}

// ---------------------------------------------------------------------------------------------
// Report.

QString secs(const Measure& m)
{
    // Tests `ok` before the number, since a failed batch may still have a time. Below 10 s three
    // decimals are shown, from there on one: 2.500, but 12.3.
    if (!m.ok)
        return QStringLiteral("failed");
    return m.seconds < 10 ? QString::number(m.seconds, 'f', 3) : QString::number(m.seconds, 'f', 1);
}

QString mb(const Measure& m)
{
    // Shows "-" for a failed run, whose peak would be that of a job cut short.
    return m.ok ? QString::number(m.peakMb, 'f', 0) : QStringLiteral("-");
}

QString ratio(double r, int decimals = 2)
{
    // Zero, negative, infinite and undefined values become "-", so the callers may divide by a
    // peak of 0 without a test of their own.
    return r > 0 && std::isfinite(r) ? QString::number(r, 'f', decimals) : QStringLiteral("-");
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("**not met**");
}

// Times the engine process took of itself, in milliseconds. They stay 0 when its output could not
// be read.
struct EngineTimes
{
    double loadMs = 0, opMs = 0, saveMs = 0;
};

EngineTimes parseEngineTimes(const QByteArray& text)
{
    // Takes the words two at a time, name and value, so "pages 1000" at the end is passed over and
    // the order of the pairs does not matter.
    EngineTimes t;
    const QStringList f = QString::fromLatin1(text).simplified().split(QLatin1Char(' '));
    for (int i = 0; i + 1 < f.size(); i += 2) {
        if (f[i] == QLatin1String("load"))
            t.loadMs = f[i + 1].toDouble();
        else if (f[i] == QLatin1String("op"))
            t.opMs = f[i + 1].toDouble();
        else if (f[i] == QLatin1String("save"))
            t.saveMs = f[i + 1].toDouble();
    }
    return t;
}

// The measures of one operation for all competitors. A result that checkResult() finds wrong has
// its `ok` taken away, which keeps a fast but wrong tool out of fastestPeer().
struct OpResult
{
    Measure engineFull, engineIncremental, pdftk, mutoolMerge, qpdf;
    EngineTimes fullTimes, incrementalTimes;
    QStringList problems;

    // The fastest peer that worked, and its measure.
    std::pair<QString, Measure> fastestPeer() const
    {
        // Starts out invalid, so the first peer that worked is taken whatever its time. If none
        // did, the name stays empty and the measure invalid, and callers test valid() before using
        // it.
        std::pair<QString, Measure> bestPeer{QString(), Measure()};
        const std::pair<QString, const Measure*> all[] = {
            {QStringLiteral("pdftk"), &pdftk},
            {QStringLiteral("mutool merge"), &mutoolMerge},
            {QStringLiteral("qpdf"), &qpdf}};
        for (const auto& p : all)
            if (p.second->valid() &&
                (!bestPeer.second.valid() || p.second->seconds < bestPeer.second.seconds))
                bestPeer = {p.first, *p.second};
        return bestPeer;
    }
};

// All results for one file size. `clean` and `engineRewrite` are the runs without an operation,
// mutool clean and the engine's load and full save; `ops` is in the order of operationsFor().
struct SizeResult
{
    int pages = 0;
    double fileMb = 0;
    Measure clean, engineRewrite;
    EngineTimes rewriteTimes;
    std::vector<OpResult> ops;
};

void log(const QString& text)
{
    // Progress goes to the error stream, so the standard output holds the Markdown report and
    // nothing else.
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

bool hasTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

bool replaceBetweenMarkers(const QString& path, const QString& body, QString* error)
{
    static const QString begin = QStringLiteral("<!-- bench_pdfengine results: begin -->");
    static const QString end = QStringLiteral("<!-- bench_pdfengine results: end -->");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    const int b = text.indexOf(begin);
    const int e = text.indexOf(end);
    // A missing end marker gives -1, which is below any valid b, so this covers a missing marker
    // on either side as well as the wrong order.
    if (b < 0 || e < b) {
        *error = QStringLiteral("no result markers in %1").arg(path);
        return false;
    }
    // Keeps the text up to and including the begin marker and everything from the end marker on.
    // Both markers survive, so the next run finds them again.
    const QString updated = text.left(b + begin.size()) + QLatin1Char('\n') + body + text.mid(e);
    // In the same folder as the target, so the rename stays within one file system and swaps the
    // file in one step. A run that breaks off while writing leaves the old README whole.
    const QString temp = path + QStringLiteral(".new");
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly) || out.write(updated.toUtf8()) < 0) {
        *error = out.errorString();
        return false;
    }
    out.close();
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(temp);
        return false;
    }
    return true;
}

int benchMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString readme = QStringLiteral(FOLIO_BENCH_README);
    QString workBase;
    bool quick = false;
    bool keep = false;
    while (!args.isEmpty()) {
        // Options that need a value are accepted only if one follows; as the last argument they
        // fall through to the usage text.
        const QString a = args.takeFirst();
        if (a == QLatin1String("--quick"))
            quick = true;
        else if (a == QLatin1String("--keep"))
            keep = true;
        else if (a == QLatin1String("--no-readme"))
            readme.clear();
        else if (a == QLatin1String("--readme") && !args.isEmpty())
            readme = args.takeFirst();
        else if (a == QLatin1String("--work") && !args.isEmpty())
            workBase = args.takeFirst();
        else {
            std::fprintf(stderr, "usage: bench_pdfengine [--quick] [--keep] [--work DIR] "
                                 "[--readme FILE | --no-readme]\n");
            return 2;
        }
    }
    // In memory when the machine has it: the disk's speed is not what is measured.
    if (workBase.isEmpty())
        workBase = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                      : QDir::tempPath();
    QTemporaryDir work(QDir(workBase).filePath(QStringLiteral("bench_pdfengine-XXXXXX")));
    if (!work.isValid()) {
        log(QStringLiteral("cannot make a work folder in %1").arg(workBase));
        return 1;
    }
    // With --keep the folder outlives the program, generated files and last outputs included.
    work.setAutoRemove(!keep);
    // The full path of the running program, so the engine children are this same build, whatever
    // name or folder the bench was started from.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString w = work.path();
    const auto at = [&w](const QString& name) { return QDir(w).filePath(name); };

    QStringList missing;
    for (const char* tool : {"pdftk", "mutool", "qpdf", "gs", "pdftoppm", "pdftotext"})
        if (!hasTool(tool))
            missing << QString::fromLatin1(tool);
    // Not fatal: the jobs of a missing tool fail one by one and the rest is still measured. The
    // problems listed at the end then make the exit code 1.
    if (!missing.isEmpty())
        log(QStringLiteral("missing tools (their rows will show \"failed\"): ") +
            missing.join(QStringLiteral(", ")));

    // hardware_concurrency() may return 0 when the number is not known.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // In ascending order, tenfold apart. Detection and the goals take the first as the small file
    // and the last as the large one.
    const std::vector<int> sizes =
        quick ? std::vector<int>{200, 2000} : std::vector<int>{2000, 20000};

    // The files.
    std::vector<Corpus> corpora;
    for (int pages : sizes) {
        Corpus c;
        QString error;
        if (!writeCorpus(at(QStringLiteral("f%1.pdf").arg(pages)), pages, &c, &error)) {
            log(error);
            return 1;
        }
        corpora.push_back(c);
    }
    // The source of the peers' blank pages. The engine makes its own, so this file costs it
    // nothing.
    const QString blank20 = at(QStringLiteral("blank20.pdf"));
    {
        QVector<KPdfFixtures::Page> blanks(kInsertCount);
        for (KPdfFixtures::Page& p : blanks)
            p.size = kPageSize;
        QString error;
        if (!KPdfFixtures::writePdf(blank20, blanks, {}, &error)) {
            log(error);
            return 1;
        }
    }
    log(QStringLiteral("work folder %1; %2 processors").arg(w).arg(cores));

    // What a process costs before any real work: a one-page file through each.
    const QString onePage = at(QStringLiteral("one.pdf"));
    // The fixed cost of starting a process, given in the report beside the memory table.
    Measure engineFloor, mutoolFloor;
    {
        QString error;
        if (!KPdfFixtures::writeNumberedPdf(onePage, 1, kPageSize, &error)) {
            log(error);
            return 1;
        }
        const QString out = at(QStringLiteral("one-out.pdf"));
        // "none" with an empty list: the last argument is there because engineOps() insists on
        // five.
        engineFloor = best([&] {
            return runJobs(
                {{{self, QStringLiteral("engine"), QStringLiteral("ops"), QStringLiteral("full"),
                   QStringLiteral("none"), onePage, out, QString()},
                  {}}},
                w);
        });
        mutoolFloor = best([&] {
            return runJobs(
                {{{QStringLiteral("mutool"), QStringLiteral("clean"), onePage, out}, {}}}, w);
        });
    }

    // Page operations.
    std::vector<SizeResult> sizeResults;
    for (const Corpus& corpus : corpora) {
        SizeResult r;
        r.pages = corpus.pages;
        r.fileMb = double(QFileInfo(corpus.path).size()) / (1024.0 * 1024.0);
        const QString out = at(QStringLiteral("out.pdf"));
        const QString engineOut = at(QStringLiteral("engine-out.txt"));
        const QString incremental = at(QStringLiteral("incremental.pdf"));
        log(QStringLiteral("%1 pages: mutool clean, engine rewrite").arg(corpus.pages));
        // The old output is removed before each run, here and below, so a tool that writes nothing
        // cannot be credited with the file of an earlier run.
        r.clean = best([&] {
            QFile::remove(out);
            return runJobs(
                {{{QStringLiteral("mutool"), QStringLiteral("clean"), corpus.path, out}, {}}}, w);
        });
        QByteArray text;
        r.engineRewrite = best([&] {
            QFile::remove(out);
            const Measure m = runJobs(
                {{{self, QStringLiteral("engine"), QStringLiteral("ops"), QStringLiteral("full"),
                   QStringLiteral("none"), corpus.path, out, QString()},
                  engineOut}},
                w);
            text = readAll(engineOut);
            return m;
        });
        r.rewriteTimes = parseEngineTimes(text);

        for (const Operation& op : operationsFor(corpus.pages)) {
            OpResult o;
            QStringList listText;
            for (int i : op.list)
                listText << QString::number(i);
            const QString list = listText.join(QLatin1Char(','));
            // Turns a failed run or a wrong result into a line for the report. It has to be called
            // before the next tool starts, because most of them write to the same output path.
            const auto check = [&](const QString& who, const QString& path, Measure* m) {
                if (!m->ok) {
                    o.problems << QStringLiteral("%1: %2").arg(who, m->error);
                    return;
                }
                // Runs after the timing, on the file the last run left behind, so the check costs
                // the measured tool no time.
                const QString wrong = checkResult(path, corpus, op, w);
                if (!wrong.isEmpty()) {
                    o.problems << QStringLiteral("%1: wrong result, %2").arg(who, wrong);
                    // Takes the time out of the tables and out of the comparison of peers; the
                    // cell then says "failed".
                    m->ok = false;
                }
            };
            log(QStringLiteral("%1 pages, %2: engine").arg(corpus.pages).arg(op.title));
            o.engineFull = best([&] {
                QFile::remove(out);
                const Measure m =
                    runJobs({{{self, QStringLiteral("engine"), QStringLiteral("ops"),
                               QStringLiteral("full"), op.name, corpus.path, out, list},
                              engineOut}},
                            w);
                text = readAll(engineOut);
                return m;
            });
            o.fullTimes = parseEngineTimes(text);
            check(QStringLiteral("engine, full save"), out, &o.engineFull);
            // An incremental save changes its input, so each run gets a fresh copy of the corpus.
            // The copy is made before runJobs() starts its clock and is not part of the time.
            o.engineIncremental = best([&] {
                QFile::remove(incremental);
                if (!QFile::copy(corpus.path, incremental))
                    return Measure();
                const Measure m = runJobs(
                    {{{self, QStringLiteral("engine"), QStringLiteral("ops"),
                       QStringLiteral("incremental"), op.name, incremental, QString(), list},
                      engineOut}},
                    w);
                text = readAll(engineOut);
                return m;
            });
            o.incrementalTimes = parseEngineTimes(text);
            check(QStringLiteral("engine, incremental save"), incremental, &o.engineIncremental);

            log(QStringLiteral("%1 pages, %2: pdftk, mutool merge, qpdf")
                    .arg(corpus.pages)
                    .arg(op.title));
            o.pdftk = best([&] {
                QFile::remove(out);
                return runJobs({{pdftkArgs(corpus.path, blank20, op, out), {}}}, w);
            });
            check(QStringLiteral("pdftk"), out, &o.pdftk);
            o.mutoolMerge = best([&] {
                QFile::remove(out);
                return runJobs({{mutoolMergeArgs(corpus.path, blank20, op, out), {}}}, w);
            });
            check(QStringLiteral("mutool merge"), out, &o.mutoolMerge);
            o.qpdf = best([&] {
                QFile::remove(out);
                return runJobs({{qpdfArgs(corpus.path, blank20, op, out), {}}}, w);
            });
            check(QStringLiteral("qpdf"), out, &o.qpdf);
            r.ops.push_back(o);
        }
        sizeResults.push_back(r);
    }

    // Detection: everything on the smaller file (it is the labelled set); on the larger one the
    // engine and the peers on all processors.
    const Corpus& small = corpora.front();
    const Corpus& large = corpora.back();
    struct DetectRow
    {
        QString who;
        int cores;
        Detection small, large;
        bool hasLarge = false;
    };
    // Filled completely before findRow() below hands out pointers into it; adding a row later
    // could move the others.
    std::vector<DetectRow> detectRows;
    // Measures the small file always and the large one on request. Without it row.large stays
    // default-made: it has no error text, so the list of problems passes over it.
    const auto engineRow = [&](const QString& who, int threads, int dpi, bool withLarge) {
        log(QStringLiteral("detection: %1, %2 thread(s)").arg(who).arg(threads));
        DetectRow row{
            who, threads, runEngineDetection(self, small, threads, dpi, w), {}, withLarge};
        if (withLarge)
            row.large = runEngineDetection(self, large, threads, dpi, w);
        detectRows.push_back(row);
    };
    const auto peerRow = [&](const QString& who, Peer peer, int processes, bool withLarge) {
        log(QStringLiteral("detection: %1, %2 process(es)").arg(who).arg(processes));
        DetectRow row{who, processes, runPeerDetection(peer, small, processes, w), {}, withLarge};
        if (withLarge)
            row.large = runPeerDetection(peer, large, processes, w);
        detectRows.push_back(row);
    };
    // Also the key by which the goals find these rows. The goals tell peers from the engine by the
    // word "engine" at the start of the label, so a peer's label must not begin with it.
    const QString engine50 = QStringLiteral("engine (50 dpi, default)");
    const QString engine20 = QStringLiteral("engine at %1 dpi").arg(kPeerDpi);
    const QString inkcov = QStringLiteral("gs -sDEVICE=inkcov -r%1").arg(kPeerDpi);
    const QString ppm = QStringLiteral("pdftoppm -r %1 -gray + count").arg(kPeerDpi);
    const QString draw = QStringLiteral("mutool draw -r %1 -c gray + count").arg(kPeerDpi);
    engineRow(engine50, 1, 50, true);
    // Two threads on both files: on 2,000 pages the fixed cost of a run (process start, opening,
    // the workers' own copies) weighs more.
    engineRow(engine50, 2, 50, true);
    // On a machine with one or two processors this repeats an earlier row, and findRow() then
    // returns the first of the two.
    engineRow(engine50, cores, 50, true);
    engineRow(engine20, 1, kPeerDpi, false);
    engineRow(engine20, cores, kPeerDpi, false);
    peerRow(inkcov, Peer::Inkcov, 1, false);
    peerRow(inkcov, Peer::Inkcov, cores, true);
    peerRow(ppm, Peer::Pdftoppm, 1, true);
    peerRow(ppm, Peer::Pdftoppm, cores, true);
    peerRow(draw, Peer::MutoolDraw, 1, true);
    peerRow(draw, Peer::MutoolDraw, cores, true);
    // Odd, so the median is the ratio of one real pair.
    constexpr int kPairs = 9;
    log(QStringLiteral("detection: one thread against two, %1 pairs of runs").arg(kPairs));
    const double pairedSmall = pairedScaling(self, small, w, kPairs);
    const double pairedLarge = pairedScaling(self, large, w, kPairs);

    // Tool versions, for the record.
    const auto version = [](const QStringList& argv, bool fromStderr) {
        // The first dotted number in the line: "tool version 1.2.3" gives 1.2.3. A bare number
        // without a dot does not match and shows as "?".
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\d+(\\.\\d+)+"))
                                              .match(firstLineOf(argv, fromStderr));
        return m.hasMatch() ? m.captured(0) : QStringLiteral("?");
    };
    // The flag says where each tool prints its version; mutool and pdftoppm use the error stream.
    const QString versions =
        QStringLiteral("mutool %1, pdftk-java %2, qpdf %3, gs %4, pdftoppm %5")
            .arg(version({QStringLiteral("mutool"), QStringLiteral("-v")}, true),
                 version({QStringLiteral("pdftk"), QStringLiteral("--version")}, false),
                 version({QStringLiteral("qpdf"), QStringLiteral("--version")}, false),
                 version({QStringLiteral("gs"), QStringLiteral("--version")}, false),
                 version({QStringLiteral("pdftoppm"), QStringLiteral("-v")}, true));

    // ----- The report.
    QString md;
    // The stream buffers, so `md` is complete only after the flush() at the end of the report.
    QTextStream s(&md);
    s << "### Results (" << cores << " processors, " << FOLIO_BENCH_BUILD_TYPE << ", work files in "
      << QFileInfo(workBase).absoluteFilePath() << ")\n\n";
    s << "Tools: " << versions << ".\n\n";
    for (std::size_t k = 0; k < corpora.size(); ++k)
        s << (k ? ", " : "Files: ") << corpora[k].pages << " pages ("
          << QString::number(sizeResults[k].fileMb, 'f', 1) << " MB, " << corpora[k].specialPages
          << " labelled pages of which " << corpora[k].blankPages << " blank)";
    s << ". Each cell: one process from start to exit (load + operation + save), best of five "
         "when under 3 s; memory is the peak RSS "
      << (timeTool().isEmpty() ? "from wait4 (never below the bench's own: install `time`)"
                               : "as GNU time reports it")
      << ".\n\n";

    s << "#### Page operations, seconds\n\n";
    s << "| pages | operation | engine, full save | engine, incremental | pdftk cat | mutool merge "
         "| qpdf --pages | mutool clean (no op) | fastest peer / engine | engine / mutool clean "
         "|\n";
    s << "|---|---|---|---|---|---|---|---|---|---|\n";
    for (const SizeResult& r : sizeResults) {
        // Built again for the titles alone. Index i here is the same operation as r.ops[i], as
        // operationsFor() repeats itself exactly.
        const std::vector<Operation> ops = operationsFor(r.pages);
        for (std::size_t i = 0; i < r.ops.size(); ++i) {
            const OpResult& o = r.ops[i];
            const auto fastest = o.fastestPeer();
            s << "| " << r.pages << " | " << ops[i].title << " | " << secs(o.engineFull) << " | "
              << secs(o.engineIncremental) << " | " << secs(o.pdftk) << " | " << secs(o.mutoolMerge)
              << " | " << secs(o.qpdf) << " | " << secs(r.clean) << " | "
              << (o.engineFull.valid() && fastest.second.valid()
                      ? ratio(fastest.second.seconds / o.engineFull.seconds, 1) + " (" +
                            fastest.first + ")"
                      : QStringLiteral("-"))
              << " | "
              << (o.engineFull.valid() && r.clean.valid()
                      ? ratio(o.engineFull.seconds / r.clean.seconds)
                      : QStringLiteral("-"))
              << " |\n";
        }
        // The empty cells keep the row at the ten columns of the header: no peer and no
        // incremental run exist for this line.
        s << "| " << r.pages << " | load + full save, no operation | " << secs(r.engineRewrite)
          << " | | | | | " << secs(r.clean) << " | | "
          << (r.engineRewrite.valid() && r.clean.valid()
                  ? ratio(r.engineRewrite.seconds / r.clean.seconds)
                  : QStringLiteral("-"))
          << " |\n";
    }

    s << "\n#### Page operations, peak memory (MB)\n\n";
    s << "On a one-page file an engine process takes " << secs(engineFloor) << " s and peaks at "
      << mb(engineFloor) << " MB (Qt and the shared library that holds MuPDF), mutool clean "
      << secs(mutoolFloor) << " s and " << mb(mutoolFloor) << " MB.\n\n";
    s << "| pages | operation | engine, full save | engine, incremental | pdftk cat | mutool merge "
         "| qpdf --pages | mutool clean | engine / fastest peer |\n";
    s << "|---|---|---|---|---|---|---|---|---|\n";
    for (const SizeResult& r : sizeResults) {
        const std::vector<Operation> ops = operationsFor(r.pages);
        for (std::size_t i = 0; i < r.ops.size(); ++i) {
            const OpResult& o = r.ops[i];
            const auto fastest = o.fastestPeer();
            s << "| " << r.pages << " | " << ops[i].title << " | " << mb(o.engineFull) << " | "
              << mb(o.engineIncremental) << " | " << mb(o.pdftk) << " | " << mb(o.mutoolMerge)
              << " | " << mb(o.qpdf) << " | " << mb(r.clean) << " | "
              << (o.engineFull.valid() && fastest.second.valid()
                      ? ratio(o.engineFull.peakMb / fastest.second.peakMb)
                      : QStringLiteral("-"))
              << " |\n";
        }
    }

    s << "\n#### Inside the engine process, milliseconds (load / operation / save)\n\n";
    s << "| pages | operation | full save | incremental save |\n|---|---|---|---|\n";
    // The operation gets a decimal place and the other two do not, since it can be far shorter
    // than loading or saving.
    const auto triple = [](const EngineTimes& t) {
        return QStringLiteral("%1 / %2 / %3")
            .arg(t.loadMs, 0, 'f', 0)
            .arg(t.opMs, 0, 'f', 1)
            .arg(t.saveMs, 0, 'f', 0);
    };
    for (const SizeResult& r : sizeResults) {
        const std::vector<Operation> ops = operationsFor(r.pages);
        for (std::size_t i = 0; i < r.ops.size(); ++i)
            s << "| " << r.pages << " | " << ops[i].title << " | " << triple(r.ops[i].fullTimes)
              << " | " << triple(r.ops[i].incrementalTimes) << " |\n";
        s << "| " << r.pages << " | none | " << triple(r.rewriteTimes) << " | |\n";
    }

    s << "\n#### Blank-page detection\n\n";
    s << "Errors on the " << small.pages
      << "-page file against its labels: pages with a visible "
         "mark called blank / blank pages missed (of "
      << small.blankPages << " blank). Peers render at " << kPeerDpi
      << " dpi; their pixel count (in this process, timed, on as many threads as processes) "
         "uses the engine's rule: ink is grey of 1/8 or darker, an 18-point margin is ignored, a "
         "page with any ink pixel is not blank. inkcov counts as blank a page whose C+M+Y+K "
         "coverage stays below "
      << kInkcovThreshold << ". Memory of several processes is the sum of their peaks.\n\n";
    s << "| pipeline | processors | " << small.pages << " pages, s | peak MB | errors | "
      << large.pages << " pages, s | peak MB | " << large.pages << " / " << small.pages << " |\n";
    s << "|---|---|---|---|---|---|---|---|\n";
    for (const DetectRow& row : detectRows) {
        // Error counts appear only once score() has run, which it does not for a pipeline without
        // a full set of verdicts.
        s << "| " << row.who << " | " << row.cores << " | " << secs(row.small.measure) << " | "
          << mb(row.small.measure) << " | "
          << (row.small.falseBlank >= 0
                  ? QStringLiteral("%1 / %2").arg(row.small.falseBlank).arg(row.small.missedBlank)
                  : QStringLiteral("-"))
          << " | ";
        if (row.hasLarge)
            s << secs(row.large.measure) << " | " << mb(row.large.measure) << " | "
              << (row.large.measure.valid() && row.small.measure.valid()
                      ? ratio(row.large.measure.seconds / row.small.measure.seconds, 1)
                      : QStringLiteral("-"));
        else
            s << " | | ";
        s << " |\n";
    }

    // ----- Goals.
    s << "\n#### Goals\n\n";
    const SizeResult& big = sizeResults.back();
    const SizeResult& little = sizeResults.front();
    const std::vector<Operation> bigOps = operationsFor(big.pages);
    for (std::size_t i = 0; i < big.ops.size(); ++i) {
        const OpResult& o = big.ops[i];
        const auto fastest = o.fastestPeer();
        // A goal needs all three figures. Without them the line is left out; what went wrong is
        // listed under the problems instead.
        if (!o.engineFull.valid() || !fastest.second.valid() || !big.clean.valid())
            continue;
        // Above 1 means the engine is faster; the two ratios below are the other way round, where
        // less is better.
        const double speedup = fastest.second.seconds / o.engineFull.seconds;
        const double vsClean = o.engineFull.seconds / big.clean.seconds;
        const double memory = o.engineFull.peakMb / fastest.second.peakMb;
        s << "- " << big.pages << " pages, " << bigOps[i].title << ": " << ratio(speedup, 1)
          << "x faster than the fastest peer (" << fastest.first
          << "; goal 10x): " << verdict(speedup >= 10) << "; " << ratio(vsClean)
          << "x the time of mutool clean "
          << "(goal at most 2x): " << verdict(vsClean <= 2) << "; peak memory " << ratio(memory)
          << "x the fastest peer's (goal at most 1x): " << verdict(memory <= 1) << ".\n";
        // The same operation on the small file, again matched by index.
        const OpResult& l = little.ops[i];
        if (l.engineFull.valid()) {
            const double scale = o.engineFull.seconds / l.engineFull.seconds;
            // Allows 20 percent more than the growth in pages: 20,000 / 2,000 = 10 gives a limit
            // of 12. With 0.5 s on the small file, 5.5 s on the large one is a factor of 11.0 and
            // meets it.
            s << "  - " << big.pages << " / " << little.pages << " pages: " << ratio(scale, 1)
              << "x the time (goal at most " << (big.pages / little.pages) * 12 / 10
              << "x): " << verdict(scale <= (big.pages / little.pages) * 1.2) << ".\n";
        }
    }
    // Returns the first row with this label and processor count, or null. It compares the whole
    // label, so engine50 does not find the rows at 20 dpi.
    const auto findRow = [&](const QString& who, int n) -> const DetectRow* {
        for (const DetectRow& row : detectRows)
            if (row.who == who && row.cores == n)
                return &row;
        return nullptr;
    };
    for (int n : {1, cores}) {
        const DetectRow* e = findRow(engine50, n);
        const DetectRow* fastest = nullptr;
        // The fastest peer among those on the same number of processors, judged on the small file,
        // which is the one whose errors are reported.
        for (const DetectRow& row : detectRows)
            if (!row.who.startsWith(QLatin1String("engine")) && row.cores == n &&
                row.small.measure.valid() &&
                (!fastest || row.small.measure.seconds < fastest->small.measure.seconds))
                fastest = &row;
        if (!e || !fastest || !e->small.measure.valid())
            continue;
        const double speedup = fastest->small.measure.seconds / e->small.measure.seconds;
        // Both measures are valid here, and a valid detection has been scored, so neither sum
        // contains the -1 of a missing score.
        const int eErr = e->small.falseBlank + e->small.missedBlank;
        const int pErr = fastest->small.falseBlank + fastest->small.missedBlank;
        const double memory = e->small.measure.peakMb / fastest->small.measure.peakMb;
        s << "- Detection, " << small.pages << " pages, " << n
          << " processor(s): " << ratio(speedup, 2) << "x the speed of the fastest peer ("
          << fastest->who << "; goal 3x): " << verdict(speedup >= 3) << "; errors " << eErr
          << " against " << pErr << " (goal: equal or fewer): " << verdict(eErr <= pErr)
          << "; peak memory " << ratio(memory) << "x (goal at most 1x): " << verdict(memory <= 1)
          << ".\n";
        if (e->hasLarge && e->large.measure.valid()) {
            const double scale = e->large.measure.seconds / e->small.measure.seconds;
            s << "  - " << large.pages << " / " << small.pages << " pages: " << ratio(scale, 1)
              << "x the time (goal at most 12x): " << verdict(scale <= 12) << ".\n";
        }
    }
    {
        // The thread count governs the detection, not the process start or the opening, which
        // take the same time either way: the goal is judged on the engine's own detection time,
        // in pairs of runs next to each other.
        const DetectRow* one = findRow(engine50, 1);
        const DetectRow* two = findRow(engine50, 2);
        const auto scaling = [&s](int pages, double paired, const Detection& a,
                                  const Detection& b) {
            // Says nothing when any of the figures is missing. pairedScaling() returns 0 on
            // failure, and the two own times are divisors or shown as milliseconds below.
            if (paired <= 0 || !a.measure.valid() || !b.measure.valid() || a.insideMs <= 0 ||
                b.insideMs <= 0)
                return;
            s << "- Detection on 2 threads against 1, " << pages << " pages: " << ratio(paired)
              << "x faster (median of " << kPairs << " pairs of runs; fastest runs "
              << ratio(a.insideMs, 0) << " ms against " << ratio(b.insideMs, 0) << " ms, "
              << ratio(a.insideMs / b.insideMs) << "x; the whole process "
              << ratio(a.measure.seconds / b.measure.seconds)
              << "x) (goal 1.8x): " << verdict(paired >= 1.8) << ".\n";
        };
        if (one && two) {
            // The pairs decide the goal; the fastest single runs and the whole process are given
            // beside them for comparison.
            scaling(small.pages, pairedSmall, one->small, two->small);
            if (one->hasLarge && two->hasLarge)
                scaling(large.pages, pairedLarge, one->large, two->large);
        }
    }

    // Collects what failed or came out wrong. Goals that were not met are not among it, so they
    // leave the exit code alone.
    QStringList problems;
    for (const SizeResult& r : sizeResults) {
        if (!r.clean.ok)
            problems
                << QStringLiteral("%1 pages, mutool clean: %2").arg(r.pages).arg(r.clean.error);
        if (!r.engineRewrite.ok)
            problems << QStringLiteral("%1 pages, engine rewrite: %2")
                            .arg(r.pages)
                            .arg(r.engineRewrite.error);
        for (const OpResult& o : r.ops)
            for (const QString& p : o.problems)
                problems << QStringLiteral("%1 pages: %2").arg(r.pages).arg(p);
    }
    // Both halves of a row are looked at. A large run that was not asked for is not `ok` either,
    // but has no error text, and that is what keeps it out.
    for (const DetectRow& row : detectRows)
        for (const Detection* d : {&row.small, &row.large})
            if (!d->measure.ok && !d->measure.error.isEmpty())
                problems << QStringLiteral("%1 (%2): %3")
                                .arg(row.who)
                                .arg(row.cores)
                                .arg(d->measure.error);
    if (!problems.isEmpty()) {
        s << "\nProblems in this run:\n\n";
        for (const QString& p : qAsConst(problems))
            s << "- " << p << "\n";
    }
    s.flush();

    // Printed before the README is touched, so the results are not lost if that file cannot be
    // written.
    std::printf("%s", md.toUtf8().constData());
    // Empty after --no-readme. A failure to update the file is logged and does not change the exit
    // code.
    if (!readme.isEmpty()) {
        QString error;
        if (replaceBetweenMarkers(readme, md, &error))
            log(QStringLiteral("results written to %1").arg(readme));
        else
            log(QStringLiteral("README not updated: %1").arg(error));
    }
    if (keep)
        log(QStringLiteral("work files kept in %1").arg(w));
    // The report is complete even when this is 1; the code tells a script that some figures are
    // missing or some result was wrong.
    return problems.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested on the raw arguments before any Qt object exists, because engineMain() has to call
    // prepareProcess() ahead of its QCoreApplication.
    if (argc >= 2 && std::strcmp(argv[1], "engine") == 0)
        return engineMain(argc, argv);
    return benchMain(argc, argv);
}
