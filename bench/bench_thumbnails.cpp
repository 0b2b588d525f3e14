// SPDX-License-Identifier: AGPL-3.0-or-later
// Scrolling folio's thumbnail pane and its page view on a 20,000-page file: how long the GUI
// thread is ever kept from its event loop. A 1 ms timer ticks throughout; the longest gap between
// two ticks, less the tick itself, is the longest stall. A second timer scrolls like a user would
// (a slow drag, page by page, then flings across the whole document), painting each position at
// once.
//
//   bench_thumbnails [pages]     (offscreen when there is no display)

#include "kfoliomainwindow.h"
#include "kpagerenderqueue.h"
#include "kpageview.h"
#include "kpdffixtures.h"
#include "kthumbnaillistmodel.h"
#include "kxapplication.h"

#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Phase
{
    const char* name;
    int steps;    // scroll positions
    int stride;   // rows per step (a row holds a few thumbnails)
    int interval; // ms between steps
};

struct Stalls
{
    std::vector<double> gaps; // ms
    double longest() const
    {
        return gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    }
    double percentile(double p) const
    {
        if (gaps.empty())
            return 0;
        std::vector<double> sorted = gaps;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("FOLIO_SETTINGS_DIR", settings.path().toLocal8Bit());
    KxApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.pdf"));
    QElapsedTimer clock;
    clock.start();
    if (!KPdfFixtures::writeNumberedPdf(file, pages, QSizeF(595, 842))) {
        std::fprintf(stderr, "bench_thumbnails: cannot write the test file\n");
        return 1;
    }
    std::printf("file: %d pages written in %lld ms\n", pages, clock.elapsed());

    KFolioMainWindow window;
    window.setInteractive(false);
    window.resize(1100, 780);
    window.show();
    clock.restart();
    if (!window.openFile(file)) {
        std::fprintf(stderr, "bench_thumbnails: %s\n", qPrintable(window.lastError()));
        return 1;
    }
    std::printf("open: %lld ms (page sizes and the list of %d items)\n", clock.elapsed(), pages);
    QListView* list = window.thumbnailList();
    QScrollBar* bar = list->verticalScrollBar();
    // Let the batched layout finish before measuring scrolling.
    while (bar->maximum() == 0 || list->model()->rowCount() != pages)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();

    const int rowHeight = std::max(1, list->gridSize().height());
    const Phase phases[] = {
        {"slow drag, 2 px per 16 ms", 240, 0, 16},
        {"page by page, every 30 ms", 120, -1, 30},
        {"flings across the file, 60 steps per pass", 240, -2, 8},
    };
    KPageView* view = window.pageView();

    Stalls all;
    std::printf("\n%-58s %10s %10s %10s %12s\n", "phase", "longest", "p99", "median", "drawn");
    // The thumbnails first, then the page view (at fit width) the same way.
    for (QAbstractScrollArea* area :
         {static_cast<QAbstractScrollArea*>(list), static_cast<QAbstractScrollArea*>(view)}) {
        const bool pages = area == view;
        QScrollBar* scrollBar = area->verticalScrollBar();
        for (const Phase& phase : phases) {
            Stalls stalls;
            QElapsedTimer tickClock;
            tickClock.start();
            qint64 last = tickClock.nsecsElapsed();
            QTimer ticker;
            ticker.setTimerType(Qt::PreciseTimer);
            QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
                const qint64 now = tickClock.nsecsElapsed();
                stalls.gaps.push_back(std::max(0.0, double(now - last) / 1e6 - 1.0));
                last = now;
            });
            ticker.start(1);

            // Thumbnails drawn; pages asked of the page view's queue.
            const auto drawn = [&] {
                return pages ? view->renderQueue()->requestedCount()
                             : window.thumbnailModel()->cachedCount();
            };
            const int drawnBefore = drawn();
            int step = 0;
            QEventLoop loop;
            QTimer scroller;
            scroller.setTimerType(Qt::PreciseTimer);
            QObject::connect(&scroller, &QTimer::timeout, &scroller, [&] {
                if (step++ >= phase.steps) {
                    loop.quit();
                    return;
                }
                int to = scrollBar->value();
                if (phase.stride == 0)
                    to += 2;
                else if (phase.stride == -1)
                    to += scrollBar->pageStep();
                else
                    to = int(qint64(scrollBar->maximum()) * (step % 60) / 59);
                if (phase.stride > 0)
                    to += phase.stride * rowHeight;
                scrollBar->setValue(std::min(to, scrollBar->maximum()));
                // Painted now, as the screen would: the paint is part of the GUI's work.
                area->viewport()->repaint();
            });
            scroller.start(phase.interval);
            loop.exec();
            ticker.stop();
            std::printf("%-58s %8.1f ms %7.1f ms %7.1f ms %12d\n",
                        qPrintable(QStringLiteral("%1: %2").arg(
                            pages ? QStringLiteral("page view") : QStringLiteral("thumbnails"),
                            QLatin1String(phase.name))),
                        stalls.longest(), stalls.percentile(0.99), stalls.percentile(0.5),
                        drawn() - drawnBefore);
            all.gaps.insert(all.gaps.end(), stalls.gaps.begin(), stalls.gaps.end());
        }
    }
    std::printf("\nlongest stall over every phase: %.1f ms (%s 50 ms)\n", all.longest(),
                all.longest() <= 50.0 ? "within" : "OVER");
    return all.longest() <= 50.0 ? 0 : 2;
}
