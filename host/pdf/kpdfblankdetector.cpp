/*
 * Scores the pages of an in-memory PDF by the ink they carry and lists those below a threshold.
 * The calling thread opens the file once for its page count, then starts workers that each open
 * the same bytes again and take page numbers from a shared counter. Workers write scores into a
 * common vector and signal a condition variable; the caller waits on it, runs the callbacks, joins
 * the workers and only then builds the result.
 */
#include "kpdfblankdetector.h"

#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzpagetree.h"
#include "kfzpage.h"
#include "kfzwarningcapture.h"
#include "ksettings.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Upper limit for the longer side of a drawing. A side of 14400 points at 50 dpi would need 10000
// pixels; the scale then drops from 0.694 to 3000 / 14400 = 0.208.
constexpr int kMaxSidePixels = 3000;

// Ink of one loaded page, in parts per million of its inner area; 0 without any mark there.
double inkOfPage(fz_context* ctx, fz_page* page, const KPdfBlankDetector::Settings& settings)
{
    double ppm = -1;
    fz_device* dev = nullptr;
    // MuPDF reports errors by longjmp, so locals changed inside fz_try and read after it need
    // fz_var to keep their values.
    fz_var(ppm);
    fz_pixmap* pix = nullptr;
    fz_var(dev);
    fz_var(pix);
    fz_try(ctx)
    {
        const fz_rect bounds = fz_bound_page(ctx, page);
        const float margin = float(settings.marginPoints);
        fz_rect inner = bounds;
        inner.x0 += margin;
        inner.y0 += margin;
        inner.x1 -= margin;
        inner.y1 -= margin;
        // On a page smaller than its margins the rectangle turns inside out: 30 points wide with a
        // margin of 18 gives x0 = 18 and x1 = 12. The whole page is measured then.
        if (fz_is_empty_rect(inner))
            inner = bounds;

        // Without rendering: where does the page paint at all?
        fz_rect marks = fz_empty_rect;
        dev = fz_new_bbox_device(ctx, &marks);
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
        fz_drop_device(ctx, dev);
        // Cleared because fz_always drops `dev` again, also when an error comes before the next
        // device exists.
        dev = nullptr;
        marks = fz_intersect_rect(marks, inner);
        if (fz_is_empty_rect(marks)) {
            ppm = 0;
        } else {
            float scale = float(settings.resolution) / 72.0f;
            const float longer = std::max(inner.x1 - inner.x0, inner.y1 - inner.y0);
            if (longer * scale > kMaxSidePixels)
                scale = kMaxSidePixels / longer;
            const fz_matrix ctm = fz_scale(scale, scale);
            // Only where the page paints is drawn: outside the marks every pixel stays white.
            // The score stays relative to the whole inner area, on the same pixel grid.
            const fz_irect innerArea = fz_round_rect(fz_transform_rect(inner, ctm));
            const fz_irect area =
                fz_intersect_irect(fz_round_rect(fz_transform_rect(marks, ctm)), innerArea);
            // The pixmap keeps the origin of `area`, so the draw device puts the page content in
            // the right place without an extra translation.
            pix = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), area, nullptr, 0);
            // A new pixmap's samples are not initialised; white is the paper that ink is measured
            // against.
            fz_clear_pixmap_with_value(ctx, pix, 255);
            dev = fz_new_draw_device(ctx, ctm, pix);
            fz_run_page(ctx, page, dev, fz_identity, nullptr);
            fz_close_device(ctx, dev);
            const int w = fz_pixmap_width(ctx, pix);
            const int h = fz_pixmap_height(ctx, pix);
            const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
            const unsigned char* samples = fz_pixmap_samples(ctx, pix);
            long long ink = 0;
            for (int y = 0; y < h; ++y) {
                const unsigned char* row = samples + y * stride;
                // Darkness is 255 minus the grey value, so with a limit of 32 a sample of 223
                // counts as ink and 224 does not.
                for (int x = 0; x < w; ++x)
                    ink += (255 - row[x]) >= KPdfBlankDetector::kInkDarkness;
            }
            // Example: a 612 x 792 page with a margin of 18 at 50 dpi has an inner area of about
            // 210,000 pixels, so a single ink pixel scores nearly 5 ppm, already above the default
            // threshold of 1.
            const long long total =
                (long long)(innerArea.x1 - innerArea.x0) * (innerArea.y1 - innerArea.y0);
            ppm = total > 0 ? double(ink) * 1e6 / double(total) : 0;
        }
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx)
    {
        // The error ends here: a page that fails gets -1, which detect() does not take for blank.
        ppm = -1;
    }
    return ppm;
}

// State common to detect() and its workers. `next` and `stop` are atomic and used without the
// lock; `done` and `running` change only under `mutex`, and `changed` is notified after each such
// change by a worker.
struct Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    int done = 0;
    int running = 0;
};

void worker(const QByteArray& pdf, const KPdfBlankDetector::Settings& settings, int count,
            std::vector<double>* scores, Shared* shared)
{
    try {
        // A context of its own: clones share one glyph cache, locked for every glyph drawn.
        KFzContext::makeIndependentForThisThread();
        KFzWarningCapture quiet;
        std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(pdf);
        // This copy is only drawn: a two-level page tree makes finding page n cheap.
        KFzPageTree::writeBalanced(*doc, KFzPageTree::flatten(*doc), 64);
        fz_context* ctx = KFzContext::get();
        for (;;) {
            // Checked between pages only, so a page already being drawn is finished and scored
            // after a cancel.
            if (shared->stop.load())
                break;
            // Each index goes to exactly one worker. The score vector is never resized, so its
            // elements can be written without the lock.
            const int index = shared->next.fetch_add(1);
            if (index >= count)
                break;
            double score = -1;
            try {
                std::unique_ptr<KFzPage> page = KFzPage::load(*doc, index);
                score = inkOfPage(ctx, page->get(), settings);
            } catch (const KFzError&) {
                score = -1;
            }
            (*scores)[std::size_t(index)] = score;
            // Counted after the score is stored; a page that failed counts as done too.
            std::lock_guard<std::mutex> lock(shared->mutex);
            ++shared->done;
            shared->changed.notify_all();
        }
    } catch (...) {
        // The caller already opened the same bytes: this only happens out of memory.
    }
    // Reached after an exception as well: if `running` did not fall, the loop in detect() would
    // never end.
    std::lock_guard<std::mutex> lock(shared->mutex);
    --shared->running;
    shared->changed.notify_all();
}

} // namespace

KPdfBlankDetector::Settings KPdfBlankDetector::Settings::fromSettingsStore()
{
    Settings s;
    KSettings store;
    store.beginGroup(QStringLiteral("BlankPages"));
    bool ok = false;
    const double threshold = store.value(QStringLiteral("threshold")).toDouble(&ok);
    if (ok && threshold >= 0)
        s.threshold = threshold;
    const double margin = store.value(QStringLiteral("margin")).toDouble(&ok);
    if (ok && margin >= 0 && margin < 1000)
        s.marginPoints = margin;
    const int resolution = store.value(QStringLiteral("resolution")).toInt(&ok);
    if (ok && resolution >= 5 && resolution <= 600)
        s.resolution = resolution;
    const int threads = store.value(QStringLiteral("threads")).toInt(&ok);
    if (ok && threads >= 0 && threads <= 256)
        s.threads = threads;
    return s;
}

KPdfBlankDetector::Result KPdfBlankDetector::detect(const QByteArray& pdf,
                                                    const Settings& settings,
                                                    const std::function<void(int, int)>& progress,
                                                    const std::function<bool()>& canceled)
{
    Result result;
    int count = 0;
    try {
        KFzWarningCapture quiet;
        count = KFzDocument::openMemory(pdf)->pageCount();
    } catch (const KFzError& e) {
        result.error = e.message();
        return result;
    }
    result.scores.fill(-1, count);
    if (count == 0)
        return result;

    unsigned cores = std::thread::hardware_concurrency();
    int threads = settings.threads > 0 ? settings.threads : int(cores ? cores : 2);
    // No more threads than pages: 3 pages on 16 processors start 3 workers. The return for an
    // empty document above keeps the clamp range valid.
    threads = std::clamp(threads, 1, count);

    std::vector<double> scores(std::size_t(count), -1);
    Shared shared;
    // Set before the first thread starts, since a quick worker may already count it down while
    // others are being created.
    shared.running = threads;
    std::vector<std::thread> workers;
    workers.reserve(std::size_t(threads));
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(worker, std::cref(pdf), std::cref(settings), count, &scores, &shared);

    int reported = 0;
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        while (shared.running > 0) {
            // The timeout lets canceled() be asked even while one slow page keeps every worker
            // busy; an early wake-up does no harm.
            shared.changed.wait_for(lock, std::chrono::milliseconds(50));
            const int done = shared.done;
            // The callbacks may block (a pause): never under the lock the workers need.
            lock.unlock();
            if (canceled && !shared.stop.load() && canceled())
                shared.stop.store(true);
            if (progress && done > reported)
                progress(done, count);
            reported = std::max(reported, done);
            lock.lock();
        }
    }
    for (std::thread& t : workers)
        t.join();

    // A cancel that arrives once all pages are done leaves a complete result, so it is not
    // reported as canceled.
    result.canceled = shared.stop.load() && shared.done < count;
    for (int i = 0; i < count; ++i) {
        const double score = scores[std::size_t(i)];
        result.scores[i] = score;
        // The test for >= 0 keeps unexamined and failed pages (-1) out of the list. With a
        // threshold of 0 no page is blank, as 0 < 0 is false.
        if (score >= 0 && score < settings.threshold)
            result.blankPages << i;
    }
    // Pages finished while the last callbacks ran unlocked have not been reported by the loop.
    if (progress && shared.done > reported)
        progress(shared.done, count);
    return result;
}
