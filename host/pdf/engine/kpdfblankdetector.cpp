// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdfblankdetector.h"

#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzpagetree.h"
#include "kfzpagewalk_p.h"
#include "kfzpage.h"
#include "kfzwarningcapture.h"
#include "kpdfinkscan.h"
#include "ksettings.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// MuPDF finds page n through the document's page map when it has one, and otherwise walks the
// page tree from the start, which makes drawing every page of a flat tree quadratic. Building
// the map parses every page object. The caller usually knows the pages' objects; otherwise,
// with several workers, the map is built once here. Each worker's copy of the same bytes is
// handed a copy, so a worker parses only the pages it draws; a single worker without one builds
// its own (no second parse, no memory held by another thread).
struct PageMap
{
    std::vector<int> forward;              // object number of each page, in page order
    std::vector<pdf_rev_page_map> reverse; // the same pairs sorted by object number
};

bool loadPageMap(fz_context* ctx, pdf_document* doc)
{
    if (!kfzPageTreeIsShallow(ctx, doc))
        return false;
    int loaded = 0;
    fz_var(loaded);
    fz_try(ctx)
    {
        pdf_load_page_tree(ctx, doc);
        loaded = 1;
    }
    fz_catch(ctx)
    {
        loaded = 0;
    }
    return loaded != 0;
}

void dropPageMap(KFzDocument& document)
{
    fz_context* ctx = KFzContext::get();
    fz_try(ctx)
    {
        pdf_drop_page_tree(ctx, document.get());
    }
    fz_catch(ctx) {}
}

// False when the tree refuses a map (damaged): the workers then find pages their own way.
bool readPageMap(KFzDocument& document, int count, PageMap* map)
{
    pdf_document* doc = document.get();
    if (!loadPageMap(KFzContext::get(), doc))
        return false;
    bool usable = doc->map_page_count == count && doc->fwd_page_map && doc->rev_page_map;
    if (usable) {
        map->forward.assign(doc->fwd_page_map, doc->fwd_page_map + count);
        map->reverse.assign(doc->rev_page_map, doc->rev_page_map + count);
        usable = std::all_of(map->forward.begin(), map->forward.end(), [](int n) { return n > 0; });
    }
    dropPageMap(document);
    return usable;
}

// The map from the pages' object numbers as the caller knows them; empty unless there is one
// usable number per page.
PageMap mapOfObjects(const std::vector<int>& objects, int count)
{
    PageMap map;
    if (int(objects.size()) != count ||
        !std::all_of(objects.begin(), objects.end(), [](int n) { return n > 0; }))
        return map;
    map.forward = objects;
    map.reverse.resize(objects.size());
    for (int i = 0; i < count; ++i) {
        map.reverse[std::size_t(i)].page = i;
        map.reverse[std::size_t(i)].object = objects[std::size_t(i)];
    }
    std::sort(
        map.reverse.begin(), map.reverse.end(),
        [](const pdf_rev_page_map& a, const pdf_rev_page_map& b) { return a.object < b.object; });
    return map;
}

// Gives `document` (opened from the same bytes, not changed since) the map, as if
// pdf_load_page_tree had built it; dropPageMap releases it.
bool installPageMap(KFzDocument& document, const PageMap& map)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    if (doc->page_map_nesting != 0 || map.forward.empty())
        return false;
    const int count = int(map.forward.size());
    int* forward = nullptr;
    pdf_rev_page_map* reverse = nullptr;
    fz_var(forward);
    fz_var(reverse);
    fz_try(ctx)
    {
        forward = static_cast<int*>(fz_malloc(ctx, sizeof(int) * std::size_t(count)));
        reverse = static_cast<pdf_rev_page_map*>(
            fz_malloc(ctx, sizeof(pdf_rev_page_map) * std::size_t(count)));
    }
    fz_catch(ctx)
    {
        fz_free(ctx, forward);
        return false;
    }
    std::memcpy(forward, map.forward.data(), sizeof(int) * std::size_t(count));
    std::memcpy(reverse, map.reverse.data(), sizeof(pdf_rev_page_map) * std::size_t(count));
    doc->fwd_page_map = forward;
    doc->rev_page_map = reverse;
    doc->map_page_count = count;
    doc->page_map_nesting = 1;
    return true;
}

// The map of a worker's copy for as long as it draws (the one given, or else its own);
// released before the copy.
struct InstalledPageMap
{
    InstalledPageMap(KFzDocument& doc, const PageMap& map)
        : document(doc), installed(map.forward.empty() ? loadPageMap(KFzContext::get(), doc.get())
                                                       : installPageMap(doc, map))
    {
    }
    ~InstalledPageMap()
    {
        try {
            if (installed)
                dropPageMap(document);
        } catch (...) {
        }
    }
    InstalledPageMap(const InstalledPageMap&) = delete;
    InstalledPageMap& operator=(const InstalledPageMap&) = delete;

    KFzDocument& document;
    const bool installed;
};

// MuPDF 1.21 loads a page through the page map with one reference too many, so every page a
// worker drew stayed in memory after its copy was dropped (megabytes per detection of a large
// file). Once the page is loaded, its object is held by the page and by the document's cache of
// parsed objects, and by nothing else; a count above that is the extra one, given back. A MuPDF
// without the fault leaves nothing to give back. The count is read after the load, since the
// object may only be parsed (or found again by a repair) while the page loads.
void giveBackMappedPageReference(fz_context* ctx, pdf_document* doc, int index, fz_page* page)
{
    if (!page || !doc->fwd_page_map || index < 0 || index >= doc->map_page_count ||
        doc->fwd_page_map[index] <= 0)
        return;
    pdf_obj* obj = reinterpret_cast<pdf_page*>(page)->obj;
    if (!obj)
        return;
    int expected = 1; // the page's own
    fz_var(expected);
    fz_try(ctx)
    {
        const pdf_xref_entry* entry =
            pdf_get_xref_entry_no_null(ctx, doc, doc->fwd_page_map[index]);
        if (entry->obj == obj)
            ++expected;
    }
    fz_catch(ctx) {}
    if (pdf_obj_refs(ctx, obj) == expected + 1)
        pdf_drop_obj(ctx, obj);
}

// A worker's copy keeps every object it has parsed until it is dropped: on 20,000 pages that is
// most of the file, parsed, per worker. What the first page needed (the page tree's root, shared
// resources) is marked to stay; every kClearEvery pages, objects parsed since that nothing else
// holds are let go, and the memory is used again for the next pages.
constexpr int kClearEvery = 128;

void clearParsedObjects(fz_context* ctx, pdf_document* doc, int drawn)
{
    fz_try(ctx)
    {
        if (drawn == 1)
            pdf_mark_xref(ctx, doc);
        else if (drawn % kClearEvery == 0)
            pdf_clear_xref_to_mark(ctx, doc);
    }
    fz_catch(ctx) {}
}

// Each worker draws a run of consecutive pages, and one that runs out takes the second half of
// the longest run left. Neighbouring pages share fonts and images: a worker that drew every
// fifteenth page of a long file would load nearly all of them, each worker over again.
class PageRuns
{
public:
    PageRuns(int count, int workers) : m_runs(std::size_t(workers))
    {
        for (int t = 0; t < workers; ++t) {
            m_runs[std::size_t(t)].next = int(static_cast<long long>(count) * t / workers);
            m_runs[std::size_t(t)].end = int(static_cast<long long>(count) * (t + 1) / workers);
        }
    }

    // The next page for `worker`, -1 when every page is handed out.
    int take(int worker)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Run& own = m_runs[std::size_t(worker)];
        if (own.next >= own.end) {
            Run* longest = nullptr;
            for (Run& r : m_runs)
                if (!longest || r.end - r.next > longest->end - longest->next)
                    longest = &r;
            if (!longest || longest->next >= longest->end)
                return -1;
            const int middle = longest->next + (longest->end - longest->next) / 2;
            own.next = middle;
            own.end = longest->end;
            longest->end = middle; // of one page left, the taker gets it
        }
        return own.next++;
    }

private:
    struct Run
    {
        int next = 0;
        int end = 0;
    };
    std::mutex m_mutex; // held for a few instructions per page, against a page's drawing
    std::vector<Run> m_runs;
};

struct Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    PageRuns* pages = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<int> done{0}; // pages measured (scores written before the count moves)
    int wakeEvery = 1;
    int running = 0;
    QString error; // why a worker could not start (under the mutex)
};

void worker(int self, const QByteArray& pdf, const KPdfBlankDetector::Settings& settings, int count,
            const PageMap* map, std::vector<double>* scores, Shared* shared)
{
    try {
        // A context of its own: clones share one glyph cache, locked for every glyph drawn.
        KFzContext::makeIndependentForThisThread();
        KFzWarningCapture quiet;
        std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(pdf, settings.password);
        if (doc->pageCount() != count)
            throw KFzError(FZ_ERROR_GENERIC, QStringLiteral("the file has %1 pages, not %2")
                                                 .arg(doc->pageCount())
                                                 .arg(count)
                                                 .toStdString());
        const InstalledPageMap mapped(*doc, *map);
        // This copy is only drawn: without the map, a two-level page tree makes finding page n
        // cheap.
        if (!mapped.installed)
            KFzPageTree::writeBalanced(*doc, KFzPageTree::flatten(*doc), 64);
        fz_context* ctx = KFzContext::get();
        KPdfInkScan scan(settings);
        int drawn = 0;
        for (;;) {
            if (shared->stop.load())
                break;
            const int index = shared->pages->take(self);
            if (index < 0)
                break;
            double score = -1;
            try {
                std::unique_ptr<KFzPage> page = KFzPage::load(*doc, index);
                giveBackMappedPageReference(ctx, doc->get(), index, page->get());
                score = scan.inkOf(ctx, page->get());
            } catch (const KFzError&) {
                score = -1;
            }
            (*scores)[std::size_t(index)] = score;
            clearParsedObjects(ctx, doc->get(), ++drawn);
            // The caller is woken once per hundredth of the pages (and looks at least every
            // 50 ms): waking it for every page costs more than drawing a simple one.
            const int done = shared->done.fetch_add(1, std::memory_order_release) + 1;
            if (done % shared->wakeEvery == 0) {
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->changed.notify_all();
            }
        }
    } catch (const KFzError& e) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->error = e.message();
    } catch (...) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->error = QStringLiteral("out of memory");
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    --shared->running;
    shared->changed.notify_all();
}

} // namespace

void KPdfBlankDetector::prepareProcess()
{
#if defined(M_TOP_PAD)
    mallopt(M_TOP_PAD, 8 * 1024 * 1024);
#endif
}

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
    // The store gives text back from its file: only the plain spellings count.
    const QString coarse = store.value(QStringLiteral("coarse")).toString().trimmed().toLower();
    if (coarse == QLatin1String("true") || coarse == QLatin1String("1"))
        s.coarsePass = true;
    else if (coarse == QLatin1String("false") || coarse == QLatin1String("0"))
        s.coarsePass = false;
    return s;
}

KPdfBlankDetector::Result KPdfBlankDetector::detect(const QByteArray& pdf, const Settings& settings,
                                                    const std::function<void(int, int)>& progress,
                                                    const std::function<bool()>& canceled,
                                                    const std::vector<int>& pageObjects)
{
    Result result;
    int count = 0;
    const unsigned cores = std::thread::hardware_concurrency();
    int threads = settings.threads > 0 ? settings.threads : int(cores ? cores : 2);
    // With the caller's page objects only the workers open the bytes (and check the count).
    PageMap map = mapOfObjects(pageObjects, int(pageObjects.size()));
    if (!map.forward.empty()) {
        count = int(map.forward.size());
    } else {
        try {
            KFzWarningCapture quiet;
            std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(pdf, settings.password);
            count = doc->pageCount();
            if (threads > 1 && count > 1 && !readPageMap(*doc, count, &map))
                map = PageMap();
        } catch (const KFzError& e) {
            result.error = e.message();
            return result;
        }
    }
    threads = std::clamp(threads, 1, std::max(count, 1));
    result.scores.fill(-1, count);
    if (count == 0)
        return result;

    std::vector<double> scores(std::size_t(count), -1);
    PageRuns runs(count, threads);
    Shared shared;
    shared.pages = &runs;
    shared.running = threads;
    shared.wakeEvery = std::max(1, count / 100);
    std::vector<std::thread> workers;
    workers.reserve(std::size_t(threads));
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(worker, t, std::cref(pdf), std::cref(settings), count, &map, &scores,
                             &shared);

    int reported = 0;
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        while (shared.running > 0) {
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

    result.canceled = shared.stop.load() && shared.done < count;
    if (!result.canceled && shared.done < count && !shared.error.isEmpty()) {
        result.error = shared.error;
        return result;
    }
    for (int i = 0; i < count; ++i) {
        const double score = scores[std::size_t(i)];
        result.scores[i] = score;
        if (score >= 0 && score < settings.threshold)
            result.blankPages << i;
    }
    if (progress && shared.done > reported)
        progress(shared.done, count);
    return result;
}
