// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdfpagelist.h"

namespace {

// Edits an ordered page list held in memory, one cancellable unit at a time. Most operations first
// collect or mark what will change, then build a second vector in a single pass and move it into
// place, so an exception thrown before that move leaves the old list whole; reversing swaps
// entries in place instead. A stop keeps the units done so far, which are a leading run of the
// requested ones. Indices and positions are used without range checks, so the caller must supply
// them valid and in the order the header asks for.
bool proceed(const KPdfPageList::Units& units)
{
    return !units.proceed || units.proceed();
}

void report(const KPdfPageList::Units& units, int done, int total)
{
    if (units.progress)
        units.progress(done, total);
}

// Marks `indices` of `count` pages, one unit each, until the units say stop; `outcome` counts
// them. Operations that take pages out of their places mark first, then make one pass.
std::vector<char> markUnits(int count, const std::vector<int>& indices,
                            const KPdfPageList::Units& units, KPdfPageList::Outcome* outcome)
{
    outcome->total = int(indices.size());
    std::vector<char> marked(std::size_t(count), 0);
    for (int index : indices) {
        // Units follow the order of `indices`, so after a stop the marked pages are exactly its
        // first `done` items. move() relies on this when it gathers its block.
        if (!proceed(units))
            break;
        marked[std::size_t(index)] = 1;
        ++outcome->done;
        report(units, outcome->done, outcome->total);
    }
    return marked;
}

} // namespace

QVector<QSizeF> KPdfPageList::sizes() const
{
    QVector<QSizeF> out;
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        out << e.size;
    return out;
}

KPdfPageList::Outcome KPdfPageList::remove(const std::vector<int>& indices, const Units& units)
{
    Outcome outcome;
    // One pass that keeps the unmarked pages: linear however many go.
    const std::vector<char> gone = markUnits(m_entries.size(), indices, units, &outcome);
    if (outcome.done == 0)
        return outcome;
    QVector<Entry> kept;
    // `done` equals the number of pages dropped only because the indices are distinct; a repeated
    // one would be counted twice but marked once.
    kept.reserve(m_entries.size() - outcome.done);
    for (int i = 0; i < m_entries.size(); ++i)
        if (!gone[std::size_t(i)])
            kept << m_entries.at(i);
    m_entries = std::move(kept);
    return outcome;
}

KPdfPageList::Outcome KPdfPageList::reverse(int first, int last, int swaps, const Units& units)
{
    Outcome outcome;
    outcome.total = swaps;
    for (int i = 0; i < swaps; ++i) {
        if (!proceed(units))
            break;
        // Works from the outside in: with first 2, last 6 and two swaps, 2 trades with 6 and 3
        // with 5, while 4 stays. Turning a whole range round takes half its length, rounded down;
        // further swaps would undo earlier ones.
        std::swap(m_entries[first + i], m_entries[last - i]);
        ++outcome.done;
        report(units, outcome.done, outcome.total);
    }
    return outcome;
}

KPdfPageList::Outcome KPdfPageList::insert(const std::vector<int>& points, int count,
                                           const std::function<Entry()>& make, const Units& units)
{
    Outcome outcome;
    outcome.total = int(points.size()) * count;
    // The new pages of each point, in order; a cancel leaves the later points short or empty.
    std::vector<QVector<Entry>> added(points.size());
    // The inner break only leaves the loop over `count`; this flag also ends the loop over the
    // points.
    bool stop = false;
    for (std::size_t p = 0; p < points.size() && !stop; ++p) {
        for (int c = 0; c < count; ++c) {
            if (!proceed(units)) {
                stop = true;
                break;
            }
            // `make` may throw here because the new entries gather in `added`, and m_entries is
            // not touched until the final assignment.
            added[p] << make();
            ++outcome.done;
            report(units, outcome.done, outcome.total);
        }
    }
    if (outcome.done == 0)
        return outcome;
    QVector<Entry> out;
    out.reserve(m_entries.size() + outcome.done);
    // One cursor runs through both loops below, which is why the points must ascend. For pages A B
    // C, points -1 and 1 and a count of 1, the result is X A B Y C.
    std::size_t p = 0;
    // Point -1 comes before page 0; point i right after page i.
    for (; p < points.size() && points[p] < 0; ++p)
        out << added[p];
    for (int i = 0; i < m_entries.size(); ++i) {
        out << m_entries.at(i);
        // A loop rather than a single test, so a point listed twice gets both of its groups.
        for (; p < points.size() && points[p] == i; ++p)
            out << added[p];
    }
    m_entries = std::move(out);
    return outcome;
}

KPdfPageList::Outcome KPdfPageList::move(const std::vector<int>& indices, int position,
                                         const Units& units)
{
    Outcome outcome;
    const std::vector<char> moved = markUnits(m_entries.size(), indices, units, &outcome);
    if (outcome.done == 0)
        return outcome;
    // The pages that stay before the position, the block, the pages that stay after it.
    QVector<Entry> out;
    out.reserve(m_entries.size());
    // For pages A B C D E, indices 1 and 3 and position 4, this pass gives A C, the block adds B D
    // and the last pass adds E. Stopped after one unit, the result is A C D B E.
    for (int i = 0; i < position; ++i)
        if (!moved[std::size_t(i)])
            out << m_entries.at(i);
    for (int k = 0; k < outcome.done; ++k)
        out << m_entries.at(indices[std::size_t(k)]);
    for (int i = position; i < m_entries.size(); ++i)
        if (!moved[std::size_t(i)])
            out << m_entries.at(i);
    m_entries = std::move(out);
    return outcome;
}

KPdfPageList::Outcome KPdfPageList::replace(const std::vector<int>& indices,
                                            const std::function<Entry(const Entry&)>& make,
                                            const Units& units)
{
    Outcome outcome;
    outcome.total = int(indices.size());
    // Changes go into a copy, so `make` is handed the original entry each time and a throw
    // discards only the copy.
    QVector<Entry> out = m_entries;
    for (int index : indices) {
        if (!proceed(units))
            break;
        out[index] = make(m_entries.at(index));
        ++outcome.done;
        report(units, outcome.done, outcome.total);
    }
    if (outcome.done > 0)
        m_entries = std::move(out);
    return outcome;
}

KPdfPageList::Outcome KPdfPageList::duplicate(const std::vector<int>& indices,
                                              const std::function<Entry(const Entry&)>& make,
                                              const Units& units)
{
    Outcome outcome;
    outcome.total = int(indices.size());
    std::vector<Entry> copies;
    copies.reserve(indices.size());
    for (int index : indices) {
        if (!proceed(units))
            break;
        copies.push_back(make(m_entries.at(index)));
        ++outcome.done;
        report(units, outcome.done, outcome.total);
    }
    if (outcome.done == 0)
        return outcome;
    QVector<Entry> out;
    out.reserve(m_entries.size() + outcome.done);
    std::size_t k = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        out << m_entries.at(i);
        // The bound is the number of copies, not of indices, since a stop leaves fewer copies.
        // Ascending indices let `k` advance in step with `i`: pages A B C with indices 0 and 2
        // become A A' B C C'.
        if (k < copies.size() && indices[k] == i)
            out << copies[k++];
    }
    m_entries = std::move(out);
    return outcome;
}
