// SPDX-License-Identifier: AGPL-3.0-or-later
// How long folio's window keeps its GUI thread from the event loop while it reverses, merges,
// saves and arranges a large file. A 1 ms timer ticks throughout; the longest gap between two
// ticks, less the tick itself, is the longest stall. Each phase runs through the window as a user
// runs it (the command from the toolbar with its question answered, a file added to the merge
// panel and the merge, Undo of the merge, Redo and at once Undo again, Save As of the reversed
// pages, 1,000 scattered selected pages moved as one block and that undone), and the measure
// goes on for a moment after it ends, while the thumbnails catch up with the new pages.
//
//   bench_guistalls [--rounds N] [--merge FILE] [FILE...]
//
// Without files it makes two in a temporary folder (in /dev/shm when there is one): real manuals
// joined into some 20,000 pages (qpdf, from Debian's R and Octave documentation) and a
// generated 20,000-page file whose pages hang in a tree of 10 kids per node (mkpdf --fanout 10).
// The merge adds FILE (default: Octave's manual, else a generated 1,000-page file). Rounds are
// interleaved over the files; the table gives the median and the worst round. Offscreen when
// there is no display.

#include "kfoliomainwindow.h"
#include "kmergepaneldock.h"
#include "kmodaldialoghelper.h"
#include "kpageactions.h"
#include "kpdfhostdocument.h"
#include "kxapplication.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Time after a phase ends that still counts: the window draws the changed pages meanwhile.
constexpr int SettleMs = 1000;

struct Gap
{
    double ms = 0;
    double at = 0; // ms since the phase started
};

class Ticker
{
public:
    Ticker()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double gap = std::max(0.0, double(now - m_last) / 1e6 - 1.0);
            if (gap > m_longest.ms)
                m_longest = Gap{gap, double(now) / 1e6};
            m_last = now;
        });
    }
    void start()
    {
        m_longest = Gap();
        m_clock.start();
        m_last = 0;
        m_timer.start(1);
    }
    Gap stop()
    {
        m_timer.stop();
        return m_longest;
    }
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    Gap m_longest;
};

struct Result
{
    Gap stall;
    double actionMs = 0; // from the start to the end of the action itself
    bool ok = false;
};

// Runs `action` from the event loop (it may spin modal loops of its own) with the ticker going;
// `action` calls `done(ok)` when the work has ended, possibly later from a signal.
Result measure(const std::function<void(std::function<void(bool)>)>& action)
{
    Ticker ticker;
    Result result;
    QEventLoop loop;
    bool finished = false;
    ticker.start();
    QTimer::singleShot(0, &loop, [&] {
        action([&](bool ok) {
            if (finished)
                return;
            finished = true;
            result.ok = ok;
            result.actionMs = ticker.elapsedMs();
            QTimer::singleShot(SettleMs, &loop, &QEventLoop::quit);
        });
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        std::fprintf(stderr, "bench_guistalls: a phase did not end within 10 minutes\n");
        loop.quit();
    });
    guard.start(600000);
    loop.exec();
    result.stall = ticker.stop();
    return result;
}

bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int pageCount(const QString& file)
{
    QByteArray out;
    return runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), file}, &out)
               ? out.trimmed().toInt()
               : -1;
}

// Installed manuals joined until some 20,000 pages; empty when they are not there.
QString joinManuals(const QString& folder)
{
    const QString refman = QStringLiteral("/usr/share/R/doc/manual/refman.pdf");
    const QString octave = QStringLiteral("/usr/share/doc/octave/octave.pdf");
    const QString exts = QStringLiteral("/usr/share/R/doc/manual/R-exts.pdf");
    const QString intro = QStringLiteral("/usr/share/R/doc/manual/R-intro.pdf");
    const QString admin = QStringLiteral("/usr/share/R/doc/manual/R-admin.pdf");
    for (const QString& f : {refman, octave, exts, intro, admin})
        if (!QFileInfo::exists(f))
            return QString();
    QStringList pages{QStringLiteral("--empty"), QStringLiteral("--pages")};
    for (int i = 0; i < 7; ++i)
        pages << refman;
    pages << octave << octave << exts << exts << exts << intro << admin;
    const QString out = QDir(folder).filePath(QStringLiteral("manuals-20k.pdf"));
    pages << QStringLiteral("--") << out;
    return runTool(QStringLiteral("qpdf"), pages) ? out : QString();
}

QString generated(const QString& folder, int pages, int fanout)
{
    const QString out = QDir(folder).filePath(
        QStringLiteral("generated-%1%2.pdf").arg(pages).arg(fanout ? "-nested" : ""));
    QStringList arguments{QStringLiteral("--pages"), QString::number(pages)};
    if (fanout)
        arguments << QStringLiteral("--fanout") << QString::number(fanout);
    arguments << out;
    const QString mkpdf = QCoreApplication::applicationDirPath() + QStringLiteral("/mkpdf");
    return runTool(mkpdf, arguments) ? out : QString();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Row
{
    std::vector<double> stalls;
    std::vector<double> at;
    std::vector<double> action;
    int failures = 0;
};

// Waits, with the ticker off, until the window has drawn what it shows after opening.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void runRound(const QString& file, const QString& mergeSource, const QString& folder,
              std::map<QString, Row>* rows)
{
    KFolioMainWindow window;
    window.setInteractive(false);
    window.setRemembersRecentFiles(false);
    const QString module =
        QCoreApplication::applicationDirPath() + QStringLiteral("/libfolioshift.so");
    if (!window.loadModule(module)) {
        std::fprintf(stderr, "bench_guistalls: no module at %s\n", qPrintable(module));
        return;
    }
    window.resize(1100, 780);
    window.show();
    const QString name = QFileInfo(file).fileName();
    Result open = measure([&](std::function<void(bool)> done) { done(window.openFile(file)); });
    (*rows)[name + QStringLiteral("\topen")].stalls.push_back(open.stall.ms);
    (*rows)[name + QStringLiteral("\topen")].at.push_back(open.stall.at);
    (*rows)[name + QStringLiteral("\topen")].action.push_back(open.actionMs);
    if (!open.ok) {
        std::fprintf(stderr, "bench_guistalls: %s\n", qPrintable(window.lastError()));
        return;
    }
    settle(1500);

    const auto record = [&](const char* phase, const Result& r) {
        Row& row = (*rows)[name + QLatin1Char('\t') + QLatin1String(phase)];
        row.stalls.push_back(r.stall.ms);
        row.at.push_back(r.stall.at);
        row.action.push_back(r.actionMs);
        if (!r.ok)
            ++row.failures;
    };

    record("reverse", measure([&](std::function<void(bool)> done) {
               auto* context = new QObject(&window);
               QObject::connect(&window, &KFolioMainWindow::pagesRefreshed, context,
                                [done, context] {
                                    context->deleteLater();
                                    done(true);
                                });
               KModalDialogHelper confirm(
                   QStringLiteral("KLiteContentDlg"),
                   [](QWidget* dialog, KUiDriver& driver) {
                       driver.click(dialog, QStringLiteral("liteButton0"));
                   },
                   60000);
               window.pageAction(KActionReversePages)->trigger();
           }));

    KMergePanelDock* panel = window.mergePanel();
    record("add file", measure([&](std::function<void(bool)> done) {
               window.pageAction(KActionMergePages)->trigger();
               auto* context = new QObject(&window);
               QObject::connect(panel, &KMergePanelDock::filesAdded, context,
                                [done, context](int added) {
                                    context->deleteLater();
                                    done(added == 1);
                                });
               // As the Add... button adds them.
               if (!panel->addFilesLater({mergeSource})) {
                   context->deleteLater();
                   done(false);
               }
           }));
    record("merge", measure([&](std::function<void(bool)> done) {
               auto* context = new QObject(&window);
               QObject::connect(&window, &KFolioMainWindow::pagesRefreshed, context,
                                [done, context] {
                                    context->deleteLater();
                                    done(true);
                                });
               if (!panel->merge()) {
                   context->deleteLater();
                   done(false);
               }
           }));

    record("undo", measure([&](std::function<void(bool)> done) {
               auto* context = new QObject(&window);
               QObject::connect(&window, &KFolioMainWindow::pagesRefreshed, context,
                                [done, context] {
                                    context->deleteLater();
                                    done(true);
                                });
               if (!window.undo()) {
                   context->deleteLater();
                   done(false);
               }
           }));

    // Redo at once after the undo, as a user quick on the keys: the state the thumbnails are
    // being given is still being written.
    record("redo, undo", measure([&](std::function<void(bool)> done) {
               auto* context = new QObject(&window);
               auto steps = std::make_shared<int>(0);
               QObject::connect(&window, &KFolioMainWindow::pagesRefreshed, context,
                                [&window, done, context, steps] {
                                    if (++*steps == 1 && window.undo())
                                        return;
                                    if (*steps == 1)
                                        std::fprintf(stderr, "bench_guistalls: %s\n",
                                                     qPrintable(window.lastError()));
                                    context->deleteLater();
                                    done(*steps == 2);
                                });
               if (!window.redo()) {
                   context->deleteLater();
                   done(false);
               }
           }));

    const QString target = QDir(folder).filePath(QStringLiteral("saved-") + name);
    const int expected = window.document() ? window.document()->pageCount() : -1;
    record("save as", measure([&](std::function<void(bool)> done) {
               if (!window.saveAs(target)) {
                   std::fprintf(stderr, "bench_guistalls: %s\n", qPrintable(window.lastError()));
                   done(false);
                   return;
               }
               done(true);
           }));
    if (pageCount(target) != expected) {
        std::fprintf(stderr, "bench_guistalls: %s holds %d pages, not %d\n", qPrintable(target),
                     pageCount(target), expected);
        ++(*rows)[name + QStringLiteral("\tsave as")].failures;
    }
    QFile::remove(target);

    // Pages arranged by hand: every 20th page (1,000 of 20,000) moved as one block to the
    // middle, as a drag of the selection does, then undone.
    const int count = window.document() ? window.document()->pageCount() : 0;
    QVector<int> scattered;
    for (int page = 0; page < count && scattered.size() < 1000; page += 20)
        scattered << page;
    window.selectPages(scattered);
    record("move 1,000", measure([&](std::function<void(bool)> done) {
               const bool moved = window.movePages(window.selectedPages(), count / 2);
               if (!moved)
                   std::fprintf(stderr, "bench_guistalls: %s\n", qPrintable(window.lastError()));
               done(moved && window.selectedPages().size() == scattered.size());
           }));
    record("undo move", measure([&](std::function<void(bool)> done) {
               auto* context = new QObject(&window);
               QObject::connect(&window, &KFolioMainWindow::pagesRefreshed, context,
                                [done, context] {
                                    context->deleteLater();
                                    done(true);
                                });
               if (!window.undo()) {
                   context->deleteLater();
                   done(false);
               }
           }));
    window.closeDocument();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("FOLIO_SETTINGS_DIR", settings.path().toLocal8Bit());
    KxApplication app(argc, argv);

    int rounds = 3;
    QString mergeSource;
    QStringList files;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--rounds") && i + 1 < arguments.size())
            rounds = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--merge") && i + 1 < arguments.size())
            mergeSource = arguments[++i];
        else
            files << arguments[i];
    }

    QTemporaryDir work(QDir(QStringLiteral("/dev/shm")).exists()
                           ? QStringLiteral("/dev/shm/folio-guistalls-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/folio-guistalls-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "bench_guistalls: no temporary folder\n");
        return 1;
    }
    if (files.isEmpty()) {
        const QString manuals = joinManuals(work.path());
        if (manuals.isEmpty())
            std::fprintf(stderr, "bench_guistalls: the R and Octave manuals are not installed; "
                                 "only the generated file is measured\n");
        else
            files << manuals;
        const QString nested = generated(work.path(), 20000, 10);
        if (!nested.isEmpty())
            files << nested;
    }
    if (mergeSource.isEmpty()) {
        mergeSource = QStringLiteral("/usr/share/doc/octave/octave.pdf");
        if (!QFileInfo::exists(mergeSource))
            mergeSource = generated(work.path(), 1000, 0);
    }
    if (files.isEmpty() || mergeSource.isEmpty()) {
        std::fprintf(stderr, "bench_guistalls: nothing to measure\n");
        return 1;
    }
    for (const QString& f : qAsConst(files))
        std::printf("file: %s, %d pages\n", qPrintable(QFileInfo(f).fileName()), pageCount(f));
    std::printf("merged in: %s, %d pages\n", qPrintable(QFileInfo(mergeSource).fileName()),
                pageCount(mergeSource));

    std::map<QString, Row> rows;
    for (int round = 0; round < rounds; ++round)
        for (const QString& f : qAsConst(files))
            runRound(f, mergeSource, work.path(), &rows);

    std::printf("\n%-28s %-8s %14s %14s %14s %12s\n", "file", "phase", "stall median",
                "stall worst", "worst at", "phase time");
    double worst = 0;
    for (const QString& f : qAsConst(files)) {
        const QString name = QFileInfo(f).fileName();
        for (const char* phase : {"open", "reverse", "add file", "merge", "undo", "redo, undo",
                                  "save as", "move 1,000", "undo move"}) {
            const auto it = rows.find(name + QLatin1Char('\t') + QLatin1String(phase));
            if (it == rows.end())
                continue;
            const Row& row = it->second;
            const auto w = std::max_element(row.stalls.begin(), row.stalls.end());
            const double at = row.at[size_t(w - row.stalls.begin())];
            std::printf("%-28s %-8s %11.1f ms %11.1f ms %11.0f ms %9.0f ms%s\n", qPrintable(name),
                        phase, median(row.stalls), *w, at, median(row.action),
                        row.failures ? "  FAILED" : "");
            if (QLatin1String(phase) != QLatin1String("open") &&
                QLatin1String(phase) != QLatin1String("add file"))
                worst = std::max(worst, *w);
        }
    }
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().trimmed() : "?";
    std::printf("\nlongest stall in a command or a save: %.1f ms (%s 50 ms); load average %s\n",
                worst, worst <= 50.0 ? "within" : "OVER", load.constData());
    return 0;
}
