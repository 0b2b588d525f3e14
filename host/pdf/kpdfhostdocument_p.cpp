// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdfhostdocument_p.h"

#include "katomicfile.h"
#include "ikpagesoperacallback.h"
#include "kfzpagetree.h"
#include "kfzwarningcapture.h"
#include "kfzwriter.h"
#include "kpdfblankdetector.h"
#include "kpdfguarded_p.h"
#include "kpdfmergeoperation.h"
#include "kpdfpagesoperaparam.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

// The page operations. Invariant: once m_hasPageList is set, the root's /Kids lists exactly
// m_pages and every page of it is self-sufficient under the root; the history's lists name
// objects that stay in the document in memory (nothing is ever garbage-collected in it: full
// saves collect on a throw-away copy), so every step can be undone and redone.

Q_LOGGING_CATEGORY(lcDocument, "folio.pdf.document", QtWarningMsg)

namespace {

// The callback hears of progress at most this often (see Progress).
constexpr std::chrono::milliseconds kProgressInterval(5);

// HRESULT_FROM_WIN32(ERROR_BUSY): another page operation runs.
constexpr HRESULT kBusy = static_cast<HRESULT>(0x800700AAu);

// Blank pages inserted at once, at most.
constexpr long long kMaxInsertedPages = 1000000;
// The largest page side PDF readers accept, in points.
constexpr float kMaxPageSide = 14400.0f;

// The indices a selection names, as given (unsorted, maybe out of range). A range reaching
// `end` or past it is given by its two ends only: the callers refuse it, and walking it could
// take all memory (or, up to INT32_MAX, never end).
std::vector<int> namedIndices(const KPdfPageSelection& selection, bool listOnly, int end)
{
    // A list is copied as it stands: order, duplicates and bad values reach the caller, which has
    // to sort and check them itself.
    if (listOnly || selection.isList)
        return std::vector<int>(selection.pages.begin(), selection.pages.end());
    std::vector<int> out;
    // A negative first index or a reversed range gives no index at all, and the callers turn that
    // into E_INVALIDARG. So -1 as an insertion point can only come from a list, not from a range.
    if (selection.first < 0 || selection.last < selection.first)
        return out;
    // With end 10, the range 8..12 comes back as {8, 12}; the 12 alone makes the caller's upper
    // bound check fail.
    if (selection.last >= end)
        return {selection.first, selection.last};
    // Here 0 <= first <= last < end, so the length cannot overflow: 2..4 reserves 3.
    out.reserve(std::size_t(selection.last - selection.first + 1));
    for (int i = selection.first; i <= selection.last; ++i)
        out.push_back(i);
    return out;
}

// `pages` in ascending order, when they are distinct and in 0..count-1 and there is one.
bool ascendingPages(const QVector<int>& pages, int count, std::vector<int>* out)
{
    // *out is filled and sorted even when the answer is false: extractPages reads its two ends to
    // name the page that is wrong.
    out->assign(pages.begin(), pages.end());
    std::sort(out->begin(), out->end());
    // The empty test has to come first, as front() and back() must not be called on an empty
    // vector.
    if (out->empty() || out->front() < 0 || out->back() >= count)
        return false;
    // Sorting has put equal indices side by side: {3, 1, 3} became {1, 3, 3} and is refused.
    return std::adjacent_find(out->begin(), out->end()) == out->end();
}

bool usableSide(float side)
{
    // NaN and infinity are refused, and so is a side below one point. The 0.01 lets a side pass
    // that float arithmetic puts a hair above the limit.
    return std::isfinite(side) && side >= 1.0f && side <= kMaxPageSide + 0.01f;
}

// A page operation's body, guarded: its own result, E_OUTOFMEMORY, or E_FAIL with the reason
// logged.
template <class F> HRESULT guardedOperation(const char* what, F&& body)
{
    HRESULT result = E_FAIL;
    QString why;
    // Done means only that the body returned, not that it succeeded: a refusal such as
    // E_INVALIDARG from inside the body comes back this way too.
    switch (kGuarded([&] { result = body(); }, &why, what)) {
    case KGuardOutcome::Done:
        return result;
    case KGuardOutcome::OutOfMemory:
        return E_OUTOFMEMORY;
    case KGuardOutcome::Failed:
        break;
    }
    qCWarning(lcDocument, "%s", qPrintable(why));
    return E_FAIL;
}

} // namespace

// The scope of one exclusive command. It claims the document on construction and, on leaving,
// publishes the new snapshot, frees the document and sends the signals for what changed. A command
// creates it before touching m_fz, the page list or the history, and must not create a second one
// while it holds the first.
class KPdfHostDocumentPrivate::Operation
{
public:
    explicit Operation(KPdfHostDocumentPrivate* d) : m_d(d)
    {
        // A failed exchange writes the current state into `idle`, hence the local variable. Of two
        // competing commands one turns Idle into Busy; the other is refused at once instead of
        // waiting.
        std::int32_t idle = KDocStateIdle;
        m_running = d->m_state.compare_exchange_strong(idle, KDocStateBusy);
        if (m_running) {
            d->m_docMutex.lock();
            // The published snapshot as it was before the command; the destructor compares against
            // it to choose the signals.
            m_before = d->snapshot();
        }
    }

    // Runs on every way out of a command, failures included, so the document never stays busy. The
    // new snapshot is built and published while m_docMutex is still held, so the next command
    // starts from it.
    ~Operation()
    {
        if (!m_running)
            return;
        Snapshot now = m_d->makeSnapshot();
        // The flag catches edits that leave the sizes alike, such as swapping two pages of equal
        // size. The comparison catches sizes that changed without an edit, as when ensurePageList
        // lists the pages again after a repair.
        const bool pages = m_d->m_pagesTouched || now.pageSizes != m_before.pageSizes;
        const bool history = now.canUndo != m_before.canUndo || now.canRedo != m_before.canRedo ||
                             now.undoText != m_before.undoText || now.redoText != m_before.redoText;
        const bool modified = now.modified != m_before.modified;
        const bool detected = m_d->m_detectionDone;
        // Both flags belong to one command; left set, they would make the next one signal again.
        m_d->m_pagesTouched = false;
        m_d->m_detectionDone = false;
        // The cached state holds the old pages, so lockedStateSnapshot has to build a new one.
        // When no page changed, the state stays and is reused.
        if (pages)
            now.state.reset();
        m_d->setSnapshot(now);
        m_d->m_docMutex.unlock();
        m_d->m_state.store(KDocStateIdle);
        // Signals only once the document is idle again: a receiver may start the next command.
        KPdfDocumentNotifier* notifier = &m_d->m_notifier;
        // The flags and `now` are locals, so these signals still describe this command even when a
        // receiver has already run another.
        if (pages)
            emit notifier->pagesChanged();
        if (history)
            emit notifier->historyChanged();
        if (modified)
            emit notifier->modifiedChanged(now.modified);
        if (detected)
            emit notifier->blankDetectionFinished();
    }

    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // When this is false no lock is held and the destructor does nothing; the caller must return
    // without touching the document.
    explicit operator bool() const { return m_running; }

private:
    KPdfHostDocumentPrivate* m_d;
    bool m_running = false;
    Snapshot m_before;
};

// Carries the unit counts of a page list edit to the hook, which hears each of them, and to the
// callback, which hears a thinned-out selection.
class KPdfHostDocumentPrivate::Progress
{
public:
    Progress(const KPdfHostDocumentPrivate& d, IKPagesOperaCallback* callback)
        : m_state(std::make_shared<State>())
    {
        // The hook is copied under its mutex, so replacing it later does not disturb a run in
        // progress.
        std::lock_guard<std::mutex> lock(d.m_stateMutex);
        m_state->hook = d.m_unitHook;
        m_state->callback = callback;
        // The first unit that raises the percent is heard at once.
        m_state->lastTime = std::chrono::steady_clock::now() - kProgressInterval;
    }
    ~Progress()
    {
        // Delivers the last count that the thinning held back: a run stopped at unit 37 of 1000,
        // last heard at 30, still ends with onProgress(37, 1000). After a complete run nothing is
        // due, as report() lets the last unit through.
        State& s = *m_state;
        if (s.callback && s.done > s.heardDone)
            s.callback->onProgress(s.done, s.total);
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    KPdfPageList::Units units() const
    {
        KPdfPageList::Units units;
        // Without a callback `proceed` stays empty, as there is nobody to ask. The callback is
        // captured as a plain pointer and has to outlive the run.
        if (IKPagesOperaCallback* callback = m_state->callback)
            units.proceed = [callback] {
                // The pause is waited out before the cancel is asked for, so a cancel made during
                // the pause stops the run before another unit is done.
                callback->waitIfPaused();
                return !callback->isCanceled();
            };
        // The function shares ownership of the state, so it stays valid even if the units outlive
        // this object.
        units.progress = [state = m_state](int done, int total) { state->report(done, total); };
        return units;
    }

private:
    struct State
    {
        std::function<void(int, int)> hook;
        IKPagesOperaCallback* callback = nullptr;
        int done = 0;
        int total = 0;
        // What the callback was last told, while `done` is what the run has reached; the
        // destructor reports the difference.
        int heardDone = 0;
        int heardPercent = 0;
        std::chrono::steady_clock::time_point lastTime;

        void report(int unitsDone, int unitsTotal)
        {
            if (hook)
                hook(unitsDone, unitsTotal);
            done = unitsDone;
            total = unitsTotal;
            if (!callback || unitsTotal <= 0)
                return;
            // Widened before multiplying, because 30000000 units times 100 would overflow an int.
            const int percent = int(qint64(unitsDone) * 100 / unitsTotal);
            // The last unit skips both filters, so the end of a run is heard. For the others, of
            // 1000 units, unit 15 is still 1 percent and is dropped if unit 10 was heard; unit 20
            // is sent if the interval has passed.
            if (unitsDone < unitsTotal) {
                if (percent <= heardPercent)
                    return;
                const auto now = std::chrono::steady_clock::now();
                // heardPercent is left alone here, so the next unit tries again instead of waiting
                // for another percent.
                if (now - lastTime < kProgressInterval)
                    return;
                lastTime = now;
            }
            heardDone = unitsDone;
            heardPercent = percent;
            callback->onProgress(unitsDone, unitsTotal);
        }
    };
    std::shared_ptr<State> m_state;
};

// Builds the page list when a command first needs it, from what opening recorded. The caller must
// hold an Operation. Later calls return at once, so edits work on m_pages from then on.
void KPdfHostDocumentPrivate::ensurePageList()
{
    if (m_hasPageList)
        return;
    // A repair since opening may have changed what the pages read, and which they are.
    if (m_fz->wasRepaired() != m_repaired) {
        m_openedPageSizes = std::vector<QSizeF>();
        m_openedPageGenerations = std::vector<int>();
    }
    // m_hasPageList is set only after the list is there, so an exception here leaves the next
    // command to try again.
    m_pages =
        KFzPageTree::list(*m_fz, m_openedPageObjects, m_openedPageSizes, m_openedPageGenerations);
    // Assigning a new vector gives the memory back, where clear() would keep the capacity.
    m_openedPageObjects = std::vector<int>();
    m_openedPageSizes = std::vector<QSizeF>();
    m_openedPageGenerations = std::vector<int>();
    m_hasPageList = true;
    KFzDocument::releaseFreedMemory(m_pages.size()); // what opening read the pages into
}

// The object number of each page in page order, or an empty vector when the numbers are not fully
// known. One missing number empties the whole result, so a caller never gets a list with gaps.
std::vector<int> KPdfHostDocumentPrivate::pageObjects() const
{
    // A repair since opening may have changed the numbering, so no number is vouched for.
    if (m_fz->wasRepaired() != m_repaired)
        return {};
    if (!m_hasPageList) {
        const bool known = std::all_of(m_openedPageObjects.begin(), m_openedPageObjects.end(),
                                       [](int num) { return num > 0; });
        return known ? m_openedPageObjects : std::vector<int>();
    }
    std::vector<int> out;
    out.reserve(std::size_t(m_pages.size()));
    for (const KPdfPageList::Entry& e : m_pages.entries()) {
        if (e.num <= 0)
            return {};
        out.push_back(e.num);
    }
    return out;
}

// The way the page commands bring a finished edit into the document and its history. `after` is
// the complete new list, and `rotations` must already be written to the pages, since only the page
// tree is written here.
void KPdfHostDocumentPrivate::commit(const QString& text, const KPdfPageList& after,
                                     std::vector<Rotation> rotations)
{
    // A command that changed nothing, for instance one cancelled before its first unit, adds no
    // undo step and keeps the steps that can be redone.
    if (after == m_pages && rotations.empty())
        return;
    // Written before the members change: if this throws, m_pages and the history still describe
    // the state before the edit.
    KFzPageTree::write(*m_fz, after);
    // Drops the steps that could have been redone. With 5 steps and index 3, steps 3 and 4 go, the
    // new one takes slot 3 and the index becomes 4.
    m_history.resize(m_historyIndex);
    // The saved state lay among the dropped steps and cannot be reached any more. -1 matches no
    // index, so the document counts as modified until the next save.
    if (m_savedIndex > long(m_historyIndex))
        m_savedIndex = -1;
    // A step keeps both complete lists, so undo and redo write a stored list and need no inverse
    // of the command.
    m_history.push_back(Step{text, m_pages, after, std::move(rotations)});
    ++m_historyIndex;
    m_pages = after;
    m_pagesTouched = true;
    // A new edit ends the chance to restore a cancelled reversal; reversePages therefore sets the
    // flag after its commit.
    m_restorePending = false;
}

void KPdfHostDocumentPrivate::applyRotations(const std::vector<Rotation>& rotations, bool forward)
{
    if (forward) {
        for (const Rotation& r : rotations)
            KFzPageArrange::setRotation(*m_fz, r.num, r.after);
    } else {
        // Walked backwards, so that if one object were listed twice, its earliest value would be
        // the one left standing.
        for (auto r = rotations.rbegin(); r != rotations.rend(); ++r)
            KFzPageArrange::setRotation(*m_fz, r->num, r->before);
    }
}

KPdfHostDocumentPrivate::Snapshot KPdfHostDocumentPrivate::makeSnapshot() const
{
    // Starts from the published snapshot, so the sizes found on opening stay in force until the
    // page list is loaded, and a cached state is carried over.
    Snapshot s = snapshot();
    if (m_hasPageList)
        s.pageSizes = m_pages.sizes();
    s.canUndo = m_historyIndex > 0;
    s.canRedo = m_historyIndex < m_history.size();
    // Step i leads from state i to state i + 1: at index 2, undo takes its text from entry 1 and
    // redo from entry 2.
    s.undoText = s.canUndo ? m_history[m_historyIndex - 1].text : QString();
    s.redoText = s.canRedo ? m_history[m_historyIndex].text : QString();
    // Undoing or redoing back to the saved index makes the document unmodified again.
    s.modified = m_savedIndex != long(m_historyIndex);
    s.blankScores = m_blankScores;
    s.blankPages = m_blankPages;
    return s;
}

HRESULT KPdfHostDocumentPrivate::deletePages(const KPdfPagesOperaParam* request,
                                             IKPagesOperaCallback* callback)
{
    if (!request)
        return E_POINTER;
    if (request->kind != KPdfOperaDeletePages && request->kind != KPdfOperaDeleteBlankPages)
        return E_INVALIDARG;
    Operation operation(this);
    if (!operation)
        return kBusy;
    return guardedOperation("cannot delete pages", [&]() -> HRESULT {
        ensurePageList();
        const int count = m_pages.size();
        // The blank-page deletion sends its pages in the list whatever the selection's form.
        std::vector<int> indices =
            namedIndices(request->range, request->kind == KPdfOperaDeleteBlankPages, count);
        // Duplicates go before the pages are counted: {0, 0} in a document of two pages is one
        // page and may be deleted.
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        if (indices.empty() || indices.front() < 0 || indices.back() >= count)
            return E_INVALIDARG;
        // A document keeps at least one page.
        if (int(indices.size()) == count)
            return E_FAIL;
        // The edit works on a copy, so an exception on the way leaves m_pages as it was.
        KPdfPageList after = m_pages;
        const Progress progress(*this, callback);
        const KPdfPageList::Outcome outcome = after.remove(indices, progress.units());
        // Committed before the outcome is looked at: after a cancel, the part already done stays
        // as a step that can be undone, and the caller gets E_ABORT. The other page commands do
        // the same.
        commit(QStringLiteral("Delete pages"), after);
        return outcome.stopped() ? E_ABORT : S_OK;
    });
}

HRESULT KPdfHostDocumentPrivate::insertBlankPages(const KPdfInsertPagesRequest* request,
                                                  IKPagesOperaCallback* callback)
{
    if (!request)
        return E_POINTER;
    const float width = request->widthPoints();
    const float height = request->heightPoints();
    // These checks need no document, so a bad request is refused as such even while another
    // command runs.
    if (request->param.kind != KPdfOperaBlankPages || request->count < 1 || !usableSide(width) ||
        !usableSide(height))
        return E_INVALIDARG;
    Operation operation(this);
    if (!operation)
        return kBusy;
    return guardedOperation("cannot insert pages", [&]() -> HRESULT {
        ensurePageList();
        const int count = m_pages.size();
        // These are insertion points, not pages: -1 is accepted besides 0..count-1, and a repeated
        // point is kept, unlike in deletePages.
        std::vector<int> points = namedIndices(request->param.range, false, count);
        std::stable_sort(points.begin(), points.end());
        // The limit holds for all points together: 3 points with 400000 pages each make 1200000
        // and are refused. The product is formed in long long, as it can exceed an int.
        if (points.empty() || points.front() < -1 || points.back() >= count ||
            (long long)points.size() * request->count > kMaxInsertedPages)
            return E_INVALIDARG;
        KPdfPageList after = m_pages;
        KFzDocument* fz = m_fz.get();
        const Progress progress(*this, callback);
        const KPdfPageList::Outcome outcome = after.insert(
            points, request->count,
            [fz, width, height] { return KFzPageTree::addBlankPage(*fz, width, height); },
            progress.units());
        commit(QStringLiteral("Insert pages"), after);
        return outcome.stopped() ? E_ABORT : S_OK;
    });
}

HRESULT KPdfHostDocumentPrivate::reversePages(std::int32_t first, std::int32_t last,
                                              std::int32_t swaps, IKPagesOperaCallback* callback)
{
    Operation operation(this);
    if (!operation)
        return kBusy;
    return guardedOperation("cannot reverse pages", [&]() -> HRESULT {
        ensurePageList();
        const int count = m_pages.size();
        // `swaps` counts pairs: pages 2..6 are five, so at most 2 swaps are allowed and the middle
        // page stays. `last` is checked against count first, which keeps the length from
        // overflowing.
        if (first < 0 || last < first || last >= count || swaps < 0 ||
            swaps > (last - first + 1) / 2)
            return E_INVALIDARG;
        KPdfPageList after = m_pages;
        // commit() replaces m_pages, so the old order is kept aside for restoreCancelledReversal.
        const KPdfPageList before = m_pages;
        const Progress progress(*this, callback);
        const KPdfPageList::Outcome outcome = after.reverse(first, last, swaps, progress.units());
        commit(QStringLiteral("Reverse pages"), after);
        // Only a reversal cancelled part-way can be taken back. The history index is stored with
        // it, so that a later undo or command is noticed.
        if (outcome.stopped() && outcome.done > 0) {
            m_restorePending = true;
            m_restoreList = before;
            m_restoreIndex = m_historyIndex;
        }
        return outcome.stopped() ? E_ABORT : S_OK;
    });
}

HRESULT KPdfHostDocumentPrivate::mergePages(const QStringList& files, int position,
                                            IKPagesOperaCallback* callback)
{
    Operation operation(this);
    if (!operation)
        return kBusy;
    return guardedOperation("cannot merge pages", [&]() -> HRESULT {
        ensurePageList();
        KPdfPageList after = m_pages;
        const Progress progress(*this, callback);
        const KPdfPageList::Outcome outcome =
            KPdfMergeOperation::merge(*m_fz, after, files, position, progress.units());
        commit(QStringLiteral("Merge pages"), after);
        return outcome.stopped() ? E_ABORT : S_OK;
    });
}

HRESULT KPdfHostDocumentPrivate::movePages(const QVector<int>& pages, int position,
                                           IKPagesOperaCallback* callback)
{
    Operation operation(this);
    if (!operation)
        return kBusy;
    return guardedOperation("cannot move pages", [&]() -> HRESULT {
        ensurePageList();
        const int count = m_pages.size();
        std::vector<int> indices;
        // `position` may equal count: with 5 pages, 0 to 5 are valid. The order in `pages` has no
        // effect, as the indices are sorted: {4, 1} moves as {1, 4}.
        if (!ascendingPages(pages, count, &indices) || position < 0 || position > count)
            return E_INVALIDARG;
        KPdfPageList after = m_pages;
        const Progress progress(*this, callback);
        const KPdfPageList::Outcome outcome = after.move(indices, position, progress.units());
        commit(QStringLiteral("Move pages"), after);
        return outcome.stopped() ? E_ABORT : S_OK;
    });
}

HRESULT KPdfHostDocumentPrivate::rotatePages(const QVector<int>& pages, int degrees,
                                             IKPagesOperaCallback* callback)
{
    // Negative turns pass as well: -90 % 90 is 0.
    if (degrees % 90 != 0)
        return E_INVALIDARG;
    Operation operation(this);
    if (!operation)
        return kBusy;
    return guardedOperation("cannot rotate pages", [&]() -> HRESULT {
        ensurePageList();
        std::vector<int> indices;
        if (!ascendingPages(pages, m_pages.size(), &indices))
            return E_INVALIDARG;
        // Tested after the pages, so a wrong page is refused even for a full turn, which otherwise
        // succeeds without an undo step.
        if (degrees % 360 == 0)
            return S_OK;
        // 90, 270 and -90 swap width and height, 180 does not. After a half turn the page list can
        // equal the old one, and only the rotations make commit() record a step.
        const bool quarter = degrees % 180 != 0;
        KPdfPageList after = m_pages;
        std::vector<Rotation> rotations;
        rotations.reserve(indices.size());
        KFzDocument& fz = *m_fz;
        const Progress progress(*this, callback);
        // The run only reads the document and gathers the new values; a page is written after it
        // has ended. On a cancel, `rotations` holds just the pages handled so far.
        const KPdfPageList::Outcome outcome = after.replace(
            indices,
            [&](const KPdfPageList::Entry& page) {
                Rotation r;
                r.num = page.num;
                // `before` receives what undo has to write back, while `shown` is the rotation
                // that the degrees are added to.
                const int shown = KFzPageArrange::rotation(fz, page.num, &r.before);
                r.after.present = true;
                r.after.value = KFzPageArrange::addRotation(shown, degrees);
                rotations.push_back(r);
                KPdfPageList::Entry rotated = page;
                if (quarter)
                    rotated.size.transpose();
                return rotated;
            },
            progress.units());
        if (outcome.done == 0)
            return E_ABORT;
        // Written in place; on a failure part-way the pages get back what they had.
        std::size_t written = 0;
        try {
            for (; written < rotations.size(); ++written)
                KFzPageArrange::setRotation(fz, rotations[written].num, rotations[written].after);
            commit(QStringLiteral("Rotate pages"), after, rotations);
        } catch (...) {
            // Only the first `written` pages were changed: if the third of five fails, two are put
            // back. If commit() fails, all of them are.
            rotations.resize(written);
            QString why;
            // Guarded so that a failure while putting back does not replace the first exception,
            // which is rethrown below.
            guarded([&] { applyRotations(rotations, false); }, &why, "cannot rotate pages");
            throw;
        }
        return outcome.stopped() ? E_ABORT : S_OK;
    });
}

HRESULT KPdfHostDocumentPrivate::duplicatePages(const QVector<int>& pages,
                                                IKPagesOperaCallback* callback)
{
    Operation operation(this);
    if (!operation)
        return kBusy;
    return guardedOperation("cannot duplicate pages", [&]() -> HRESULT {
        ensurePageList();
        std::vector<int> indices;
        if (!ascendingPages(pages, m_pages.size(), &indices))
            return E_INVALIDARG;
        KPdfPageList after = m_pages;
        KFzDocument& fz = *m_fz;
        const Progress progress(*this, callback);
        const KPdfPageList::Outcome outcome = after.duplicate(
            indices,
            [&fz](const KPdfPageList::Entry& page) { return KFzPageArrange::copyPage(fz, page); },
            progress.units());
        commit(QStringLiteral("Duplicate pages"), after);
        return outcome.stopped() ? E_ABORT : S_OK;
    });
}

HRESULT KPdfHostDocumentPrivate::copyPagesFrom(KPdfHostDocument* source, const QVector<int>& pages,
                                               int position, IKPagesOperaCallback* callback)
{
    if (!source)
        return E_POINTER;
    std::vector<int> indices;
    // An early check against the source's current page count; the source can still change before
    // its state is taken, so the indices are checked again below.
    if (!ascendingPages(pages, source->pageCount(), &indices))
        return E_INVALIDARG;
    // The source's current state, taken before this document is held: the source may be this
    // one, and two documents copying from each other must not wait for each other.
    bool busy = false;
    QString why;
    const KPdfStateSnapshotPtr state = source->stateSnapshot(&busy, &why);
    if (!state) {
        if (!busy)
            qCWarning(lcDocument, "cannot copy pages: %s", qPrintable(why));
        return busy ? kBusy : E_FAIL;
    }
    Operation operation(this);
    if (!operation)
        return kBusy;
    return guardedOperation("cannot copy pages", [&]() -> HRESULT {
        ensurePageList();
        if (position < 0 || position > m_pages.size())
            return E_INVALIDARG;
        KFzWarningCapture quiet;
        // An empty `bytes` means that the state is the file at `path` (see lockedStateSnapshot).
        // The pages are read from a document opened separately, so the source is not held during
        // the copy.
        std::unique_ptr<KFzDocument> copy =
            state->bytes.isEmpty() ? KFzDocument::open(state->path, state->password)
                                   : KFzDocument::openMemory(state->bytes, state->password);
        // The indices are ascending, so testing the last one covers them all.
        if (indices.back() >= copy->pageCount())
            return E_INVALIDARG;
        KPdfPageList after = m_pages;
        const Progress progress(*this, callback);
        const KPdfPageList::Outcome outcome =
            KPdfMergeOperation::copyPages(*m_fz, after, *copy, indices, position, progress.units());
        commit(QStringLiteral("Copy pages"), after);
        return outcome.stopped() ? E_ABORT : S_OK;
    });
}

bool KPdfHostDocumentPrivate::extractPages(const QVector<int>& pages, const QString& path,
                                           QString* error)
{
    const QString name = QFileInfo(path).fileName();
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("cannot save %1: %2").arg(name, why);
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file name given"));
    Operation operation(this);
    if (!operation)
        return fail(QStringLiteral("a page operation is running"));
    // The published sizes are enough to check the pages, so extracting does not load the page
    // list.
    const int count = snapshot().pageSizes.size();
    std::vector<int> indices;
    // `indices` serves only this check; the file follows the order of `pages`. The message counts
    // from 1: index 7 in a document of 5 pages is reported as page 8.
    if (!ascendingPages(pages, count, &indices))
        return fail(pages.isEmpty() ? QStringLiteral("no page given")
                    : indices.front() < 0 || indices.back() >= count
                        ? QStringLiteral("the document has no page %1")
                              .arg((indices.front() < 0 ? indices.front() : indices.back()) + 1)
                        : QStringLiteral("a page is named twice"));
    QString own;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        own = m_path;
    }
    // The two paths differ once the document was saved under another name. The opened file is
    // protected too, because a state that is not held in memory is still read from it.
    if (KAtomicFile::isSameFile(path, own) || KAtomicFile::isSameFile(path, m_openedPath))
        return fail(QStringLiteral("it is the document's own file"));
    QString why;
    bool written = false;
    // A throw-away copy of the current state loses the other pages; this document stays as it
    // is.
    const bool done = guarded(
        [&] {
            KFzWarningCapture quiet;
            // The state is also cached in the published snapshot, so a later extraction or
            // detection can reuse it until a page changes.
            const KPdfStateSnapshotPtr state = lockedStateSnapshot(&why);
            if (!state)
                return;
            std::unique_ptr<KFzDocument> copy =
                state->bytes.isEmpty() ? KFzDocument::open(state->path, state->password)
                                       : KFzDocument::openMemory(state->bytes, state->password);
            const KPdfPageList all = KFzPageTree::list(*copy);
            // The indices were checked against this document's count, so they fit the copy only if
            // it has as many pages.
            if (all.size() != count) {
                why = QStringLiteral("the pages cannot be read back");
                return;
            }
            QVector<KPdfPageList::Entry> entries;
            entries.reserve(pages.size());
            // Taken in the caller's order: {4, 0} puts the fifth page first.
            for (int page : pages)
                entries << all.entries().at(page);
            KPdfPageList chosen(std::move(entries));
            // A list built from entries alone lacks the catalog, so it is carried over from the
            // copy's own list.
            chosen.setCatalog(all.catalog());
            KFzPageTree::write(*copy, chosen);
            KFzPageTree::makeDirectPagesIndirect(*copy);
            KFzWriter writer(*copy);
            writer.setOutputFile(path);
            // An incremental file would keep the old content and with it the pages left out; a
            // full one does not carry them along.
            writer.setIncremental(false);
            writer.setCompact(true);
            writer.setCheckedPages(chosen.size());
            written = writer.write(&why);
        },
        &why);
    // `done` is false after an exception, `written` after a failed snapshot, count check or write;
    // in each case `why` has the reason.
    if (!done || !written)
        return fail(why);
    return true;
}

QByteArray KPdfHostDocumentPrivate::currentStateBytes(QString* error)
{
    // Takes the document for itself, so code that already holds an Operation gets the error here;
    // such code uses lockedStateSnapshot.
    Operation operation(this);
    if (!operation) {
        if (error)
            *error = QStringLiteral("a page operation is running");
        return QByteArray();
    }
    // No output file is set, so the result is gathered in the writer and fetched with bytes().
    KFzWriter writer(*m_fz);
    writer.write(error);
    return writer.bytes();
}

// The current state in a form that can be opened as a document of its own. The caller must hold an
// Operation, as m_fz and m_pages are read. Returns null with the reason in *error when the
// document cannot be written.
KPdfStateSnapshotPtr KPdfHostDocumentPrivate::lockedStateSnapshot(QString* error)
{
    // Still valid if present: Operation drops the cached state when the pages change.
    if (KPdfStateSnapshotPtr ready = snapshot().state)
        return ready;
    auto state = std::make_shared<KPdfStateSnapshot>();
    state->password = m_fz->password();
    if (!m_hasPageList) {
        // Nothing changed since opening: the file's own bytes draw the same pages.
        state->bytes = m_fz->sourceBytes();
        // The source is not held in memory, so the state names the file instead; readers tell the
        // two forms apart by the empty `bytes`.
        if (state->bytes.isEmpty())
            state->path = m_openedPath;
        state->pageObjects = m_openedPageObjects;
    } else {
        KFzWarningCapture quiet;
        KFzWriter writer(*m_fz);
        QString why;
        if (!writer.write(&why)) {
            qCWarning(lcDocument, "cannot take a snapshot of the document: %s", qPrintable(why));
            if (error)
                *error = why;
            return nullptr;
        }
        state->bytes = writer.bytes();
        // The incremental form keeps the document's object numbers.
        state->pageObjects.reserve(std::size_t(m_pages.size()));
        for (const KPdfPageList::Entry& e : m_pages.entries())
            state->pageObjects.push_back(e.num);
    }
    KPdfStateSnapshotPtr shared = std::move(state);
    // Put straight into the published snapshot, so that the destructor of the running Operation,
    // which starts from it, carries it on.
    std::lock_guard<std::mutex> lock(m_snapshotMutex);
    m_snapshot.state = shared;
    return shared;
}

// Takes back a reversal that was cancelled part-way, removing its step instead of adding another.
// S_OK also covers the cases where there is nothing to restore.
HRESULT KPdfHostDocumentPrivate::restoreCancelledReversal()
{
    Operation operation(this);
    if (!operation)
        return kBusy;
    if (!m_restorePending)
        return S_OK;
    // Cleared before anything else, so there is one attempt only, even if the write below fails.
    m_restorePending = false;
    // Anything since the reversal (an undo, another command) wins over the restore.
    if (m_historyIndex != m_restoreIndex || m_historyIndex != m_history.size() ||
        m_historyIndex == 0)
        return S_OK;
    // The members follow only after this has succeeded, so a failure leaves the list and the
    // history of the cancelled reversal matching.
    const HRESULT restored = guardedOperation("cannot restore the page order", [this] {
        KFzPageTree::write(*m_fz, m_restoreList);
        return S_OK;
    });
    if (restored != S_OK)
        return restored;
    // The cancelled reversal leaves no trace: as if it had never run.
    m_pages = m_restoreList;
    // The tests above have shown that the reversal is the last step and nothing was undone since,
    // so the last entry is the one to drop.
    m_history.pop_back();
    --m_historyIndex;
    // If the half-reversed state was saved, say at index 4, and the index is now 3, the saved
    // state is no longer in the history and the document counts as modified.
    if (m_savedIndex > long(m_historyIndex))
        m_savedIndex = -1;
    m_pagesTouched = true;
    return S_OK;
}

HRESULT KPdfHostDocumentPrivate::detectEmptyPages(QVector<int>* pages,
                                                  IKPagesOperaCallback* callback)
{
    if (!pages)
        return E_POINTER;
    Operation operation(this);
    if (!operation)
        return kBusy;
    // A cancel made before the run started (the task still queued) holds for this run; the
    // flag is cleared when the run ends, on every path.
    struct ClearCancel
    {
        // Set up after the Operation: a call refused as busy leaves the running detection's flag
        // alone, and the flag is cleared before the document turns idle, so this run does not wipe
        // a cancel meant for the next.
        std::atomic<bool>& flag;
        ~ClearCancel() { flag.store(false); }
    } clearCancel{m_cancelDetection};
    if (m_cancelDetection.load() || (callback && callback->isCanceled()))
        return E_ABORT;
    QString why;
    const KPdfStateSnapshotPtr state = lockedStateSnapshot(&why);
    if (!state) {
        qCWarning(lcDocument, "cannot take a snapshot for blank-page detection: %s",
                  qPrintable(why));
        return E_FAIL;
    }
    QByteArray bytes = state->bytes;
    if (bytes.isEmpty()) {
        // A file too large to hold, unchanged: the detector's workers read it from memory.
        KFzWriter writer(*m_fz);
        if (!writer.write(&why)) {
            qCWarning(lcDocument, "cannot take a snapshot for blank-page detection: %s",
                      qPrintable(why));
            return E_FAIL;
        }
        bytes = writer.bytes();
    }
    KPdfBlankDetector::Settings settings = KPdfBlankDetector::Settings::fromSettingsStore();
    settings.password = m_fz->password();
    std::function<void(int, int)> hook;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        hook = m_unitHook;
    }
    // Starts below zero so that 0 percent is reported as well.
    int lastPercent = -1;
    const auto progress = [callback, &lastPercent, &hook](int done, int total) {
        if (hook)
            hook(done, total);
        if (!callback || total <= 0)
            return;
        // Unlike the page commands, detection reports percent instead of units: 7 of 250 becomes
        // onProgress(2, 100), and a percent already reported is not repeated.
        const int percent = int(qint64(done) * 100 / total);
        if (percent > lastPercent) {
            lastPercent = percent;
            callback->onProgress(percent, 100);
        }
    };
    const auto canceled = [this, callback] {
        return m_cancelDetection.load() || (callback && callback->isCanceled());
    };
    // The snapshot keeps the document's object numbers: the detector need not look for pages.
    const KPdfBlankDetector::Result result =
        KPdfBlankDetector::detect(bytes, settings, progress, canceled, state->pageObjects);
    m_blankScores = result.scores;
    // Only a complete run leaves blank pages in the document; the caller's *pages gets whatever
    // was found, even after a cancel or an error.
    m_blankPages = result.error.isEmpty() && !result.canceled ? result.blankPages : QVector<int>();
    // Makes Operation signal the end of the detection, also for a failed or cancelled run; the
    // returns further up send no such signal.
    m_detectionDone = true;
    *pages = result.blankPages;
    if (!result.error.isEmpty()) {
        qCWarning(lcDocument, "blank-page detection failed: %s", qPrintable(result.error));
        return E_FAIL;
    }
    return result.canceled ? E_ABORT : S_OK;
}

bool KPdfHostDocumentPrivate::undo(QString* error)
{
    return stepHistory(false, error);
}

bool KPdfHostDocumentPrivate::redo(QString* error)
{
    return stepHistory(true, error);
}

// One step back (the step's page list before it) or forward (after it).
bool KPdfHostDocumentPrivate::stepHistory(bool forward, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    Operation operation(this);
    if (!operation)
        return fail(QStringLiteral("a page operation is running"));
    callHoldHook();
    if (forward ? m_historyIndex >= m_history.size() : m_historyIndex == 0)
        return fail(forward ? QStringLiteral("nothing to redo")
                            : QStringLiteral("nothing to undo"));
    // At index 2, redo applies entry 2 and undo reverses entry 1. The reference stays valid
    // because the history is not resized here.
    const Step& step = m_history[forward ? m_historyIndex : m_historyIndex - 1];
    const KPdfPageList& pages = forward ? step.after : step.before;
    QString why;
    // The list and the index change only after both writes have succeeded, so they still match
    // each other after an exception.
    if (!guarded(
            [&] {
                KFzPageTree::write(*m_fz, pages);
                applyRotations(step.rotations, forward);
            },
            &why, forward ? "cannot redo" : "cannot undo"))
        return fail(why);
    m_pages = pages;
    forward ? ++m_historyIndex : --m_historyIndex;
    m_pagesTouched = true;
    // Moving through the history wins over a pending restore of a cancelled reversal.
    m_restorePending = false;
    return true;
}

void KPdfHostDocumentPrivate::callHoldHook() const
{
    std::function<void()> hook;
    {
        // The hook is copied under the mutex and called outside it, so it may use functions that
        // take m_stateMutex without blocking itself.
        std::lock_guard<std::mutex> lock(m_stateMutex);
        hook = m_holdHook;
    }
    if (hook)
        hook();
}

QString KPdfHostDocumentPrivate::integrity() const
{
    // Hashed on the first request and kept: later calls return the same text, and threads asking
    // at the same time wait for the one calculation.
    std::call_once(m_integrityOnce, [this] {
        m_integrity = QString::fromLatin1(
            QCryptographicHash::hash(m_fz->sourceBytes(), QCryptographicHash::Sha256).toHex());
    });
    return m_integrity;
}

bool KPdfHostDocumentPrivate::save(const QString& target, bool full, bool compact,
                                   const KPdfHostDocument::SaveOptions& options, QString* error,
                                   KPdfHostDocument::SaveFailure* failure)
{
    const QString name = QFileInfo(target).fileName();
    // `fail` captures this by reference and reports the value it has at that moment: Other, unless
    // the writer has met a read-only target.
    KPdfHostDocument::SaveFailure kind = KPdfHostDocument::SaveFailure::Other;
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("cannot save %1: %2").arg(name, why);
        if (failure)
            *failure = kind;
        return false;
    };
    if (failure)
        *failure = KPdfHostDocument::SaveFailure::None;
    if (target.isEmpty())
        return fail(QStringLiteral("no file name given"));
    {
        // The block ends the Operation before saved() is emitted, so a receiver finds the document
        // idle and modifiedChanged() has already gone out.
        Operation operation(this);
        if (!operation)
            return fail(QStringLiteral("a page operation is running"));
        callHoldHook();
        KFzWarningCapture quiet;
        KFzDocument* fz = m_fz.get();
        // Pages written inside /Kids get numbers of their own: Poppler reads no such page.
        // Once none is left (or opening found none) none comes back: every edit writes
        // references.
        QString why;
        // A repair since the last check may have brought back pages written inside /Kids, so the
        // conversion has to run again.
        if (fz->wasRepaired() != m_repaired)
            m_kidsIndirect = false;
        if (!m_kidsIndirect && !guarded([fz] { KFzPageTree::makeDirectPagesIndirect(*fz); }, &why))
            return fail(why);
        // The conversion can itself set off a repair; the flag then stays false and the next save
        // converts once more.
        m_kidsIndirect = fz->wasRepaired() == m_repaired;
        // The written file must hold the pages the user sees; the history's pages stay in this
        // document.
        KAtomicFile::Options fileOptions;
        fileOptions.overwriteReadOnly = options.overwriteReadOnly;
        KFzWriter writer(*fz);
        writer.setOutputFile(target, fileOptions);
        writer.setIncremental(!full);
        writer.setCompact(compact);
        writer.setCheckedPages(snapshot().pageSizes.size());
        // The list is empty when the numbers are not known for certain; the page count set above
        // is given in any case.
        writer.setCheckedPageObjects(pageObjects());
        const bool written = writer.write(&why);
        // Read before the result is tested, so that `fail` below can tell the caller about a
        // read-only target.
        if (writer.fileFailure() == KAtomicFile::Failure::ReadOnlyTarget)
            kind = KPdfHostDocument::SaveFailure::ReadOnlyTarget;
        if (!written)
            return fail(why);
        // Set only after a successful write, so a failed save leaves the document modified.
        // Operation's destructor then publishes the change.
        m_savedIndex = long(m_historyIndex);
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // From here on extractPages refuses this file as the document's own; m_openedPath keeps
        // naming the file that was opened.
        m_path = target;
    }
    emit m_notifier.saved(target);
    return true;
}
