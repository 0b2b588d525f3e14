// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The pages of a document as an ordered list of page-object references, and the page operations
// on it. Every operation costs time linear in the page count: the document flattens its page tree
// into this list once and writes one new /Kids array from it afterwards.
//
// Work is done in units (a page deleted or inserted, a pair swapped). Before each unit the
// operation asks `proceed`; when that answers false the operation stops and keeps the units
// already done. After each unit it reports `progress(done, total)`. No MuPDF in here.

#include "pdf_global.h"

#include <QSizeF>
#include <QVector>

#include <functional>
#include <vector>

class HOST_PDF_EXPORT KPdfPageList final
{
public:
    struct Entry
    {
        int num = 0; // object number of the page dictionary
        int gen = 0; // its generation, needed to write a reference that resolves
        QSizeF size; // points, rotation applied: what the GUI's snapshot shows

        friend bool operator==(const Entry& a, const Entry& b)
        {
            return a.num == b.num && a.gen == b.gen && a.size == b.size;
        }
        friend bool operator!=(const Entry& a, const Entry& b) { return !(a == b); }
    };

    struct Units
    {
        std::function<bool()> proceed;          // null: always go on
        std::function<void(int, int)> progress; // null: no reports
    };

    struct Outcome
    {
        int done = 0;
        int total = 0;
        bool stopped() const { return done < total; }
    };

    // The document's form (/AcroForm) and outline (/Outlines) that go with these pages, as
    // object numbers (0: none). Written back with the pages (KFzPageTree::write), so that undo
    // puts back the form and outline of the time: a merge adds to them in new objects. Not
    // `tracked`: left as they are.
    struct Catalog
    {
        bool tracked = false;
        int form = 0;
        int outline = 0;

        friend bool operator==(const Catalog& a, const Catalog& b)
        {
            return a.tracked == b.tracked && a.form == b.form && a.outline == b.outline;
        }
    };

    KPdfPageList() = default;
    explicit KPdfPageList(QVector<Entry> entries) : m_entries(std::move(entries)) {}

    const QVector<Entry>& entries() const { return m_entries; }
    int size() const { return m_entries.size(); }
    QVector<QSizeF> sizes() const;
    const Catalog& catalog() const { return m_catalog; }
    void setCatalog(const Catalog& catalog) { m_catalog = catalog; }

    // Removes the pages at `indices` (ascending, distinct, valid), one unit each, lowest first.
    Outcome remove(const std::vector<int>& indices, const Units& units);

    // Swaps pages first+i and last-i for i = 0 .. swaps-1, one unit per swap.
    Outcome reverse(int first, int last, int swaps, const Units& units);

    // Inserts `count` new pages after each of `points` (ascending; -1 = before the first page;
    // indices of the list as it is before the insertion), one unit per page, lowest point
    // first. `make` creates a page; when it throws, the list is left as it was.
    Outcome insert(const std::vector<int>& points, int count, const std::function<Entry()>& make,
                   const Units& units);

    // Moves the pages at `indices` (ascending, distinct, valid), one unit each, lowest first, so
    // that they stand together before the page at `position` (0..size(); one of them: where it
    // was). A stop leaves the pages not yet moved where they were.
    Outcome move(const std::vector<int>& indices, int position, const Units& units);

    // Puts `make(entry)` in place of each page at `indices` (ascending, distinct, valid), one
    // unit each. When `make` throws, the list is left as it was.
    Outcome replace(const std::vector<int>& indices, const std::function<Entry(const Entry&)>& make,
                    const Units& units);

    // Puts `make(entry)` right after each page at `indices` (ascending, distinct, valid), one
    // unit each. When `make` throws, the list is left as it was.
    Outcome duplicate(const std::vector<int>& indices,
                      const std::function<Entry(const Entry&)>& make, const Units& units);

    friend bool operator==(const KPdfPageList& a, const KPdfPageList& b)
    {
        return a.m_entries == b.m_entries && a.m_catalog == b.m_catalog;
    }
    friend bool operator!=(const KPdfPageList& a, const KPdfPageList& b) { return !(a == b); }

private:
    QVector<Entry> m_entries;
    Catalog m_catalog;
};
