// SPDX-License-Identifier: MIT
#pragma once

// The pages a command works on, exchanged with the host as it is: the four fields in this order
// and with these widths. Page numbers are zero-based indices; one-based numbers appear only in
// text.

#include <cstdint>
#include <utility>
#include <vector>

struct KPdfPageSelection
{
    std::int32_t first = -1;       // range form: first page, -1 = no range
    std::int32_t last = -1;        // range form: last page, inclusive, -1 = no range
    bool isList = false;           // true: pages is in force; false: first..last
    std::vector<std::int32_t> pages; // list form: any order, duplicates possible

    KPdfPageSelection() = default;
    KPdfPageSelection(const KPdfPageSelection&) = default;
    // Copy-assignment copies: a selection handed on must never leave its source empty.
    KPdfPageSelection& operator=(const KPdfPageSelection&) = default;
    KPdfPageSelection(KPdfPageSelection&& other) noexcept
        : first(other.first), last(other.last), isList(other.isList), pages(std::move(other.pages))
    {
        other.pages.clear();
    }
    // Move-assignment copies the three scalars and takes the source's vector, which is left
    // empty; the target's previous storage is freed.
    KPdfPageSelection& operator=(KPdfPageSelection&& other) noexcept
    {
        if (this != &other) {
            first = other.first;
            last = other.last;
            isList = other.isList;
            pages = std::move(other.pages);
            other.pages.clear();
        }
        return *this;
    }

    bool isEmpty() const { return isList ? pages.empty() : (first == -1 || last == -1); }

    void clear()
    {
        first = -1;
        last = -1;
        isList = false;
        pages.clear();
    }

    friend bool operator==(const KPdfPageSelection& a, const KPdfPageSelection& b)
    {
        return a.first == b.first && a.last == b.last && a.isList == b.isList && a.pages == b.pages;
    }
    friend bool operator!=(const KPdfPageSelection& a, const KPdfPageSelection& b) { return !(a == b); }
};
