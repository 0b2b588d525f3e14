// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Copies pages of one source document into a target document with what they carry: content,
// resources and boxes first, one page at a time; then, once it is known which pages were copied,
// their annotations, their links (a destination on a copied page is pointed at the copy; one
// elsewhere drops the link), the form fields of their widgets and the source's outline entries
// for them. Same rules as KFzDocument: the calling thread's context, KFzError on a MuPDF error.
//
// A reference to a page of the source becomes a reference to its copy; a reference to anything
// else of the source's page tree or catalog (a page not copied, a /Pages node) is left out, so a
// copy never pulls the source's whole tree into the target.

#include <mupdf/pdf.h>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class KFzRawPageReader;

// What the pages of every source add to the target's catalog; applied once, after the last
// source (KFzPageCopier::finishCatalog), as new objects so that the old ones stay as they were.
struct KFzCatalogAdditions
{
    std::vector<int> fields;      // root fields (object numbers in the target), in order
    std::vector<int> calculation; // fields in calculation order (/CO)
    int outlineRoot = 0;          // the new /Outlines, made with the first item
    int outlineFirst = 0;         // new top-level items, linked among themselves
    int outlineLast = 0;
    int outlineVisible = 0; // items the new ones show when the outline is opened
    bool needAppearances = false;
    int sigFlags = 0;
    pdf_obj* resources = nullptr;  // /DR entries of the sources (owned; a dict of dicts)
    pdf_obj* appearance = nullptr; // the first source's /DA, when the target has none (owned)
    std::unordered_set<std::string> names; // root field names taken, the target's included
    bool namesRead = false;

    KFzCatalogAdditions() = default;
    ~KFzCatalogAdditions();
    KFzCatalogAdditions(const KFzCatalogAdditions&) = delete;
    KFzCatalogAdditions& operator=(const KFzCatalogAdditions&) = delete;
};

class KFzPageCopier final
{
public:
    // `pages`: the page objects of `src` in order (0: a page that cannot be read, copied as an
    // empty page). `root`: the target's root /Pages reference, the /Parent of every copy.
    // `bytes` (`size` of them, or null): what `src` was opened from; plainly written objects
    // and the data of streams are then taken from there rather than through MuPDF's parser.
    KFzPageCopier(pdf_document* src, pdf_document* dst, pdf_obj* root, std::vector<int> pages,
                  const char* bytes = nullptr, std::size_t size = 0);
    ~KFzPageCopier();
    KFzPageCopier(const KFzPageCopier&) = delete;
    KFzPageCopier& operator=(const KFzPageCopier&) = delete;

    // Copies page `index` of the list (content, resources, boxes, rotation); the copy's object
    // number and its box (rotation applied).
    void copyPage(int index, int* num, fz_rect* box);

    // After the pages: puts the annotations of the pages copied so far on their copies and
    // records in `additions` their fields and the outline entries that point at them.
    void copyWhatPagesCarry(KFzCatalogAdditions* additions);

    // Writes `additions` into the target's catalog: a new /AcroForm (the old one's entries and
    // fields, then the new fields) and a new /Outlines (a copy of the old items, then the new
    // ones). Nothing when there is nothing to add.
    static void finishCatalog(pdf_document* dst, KFzCatalogAdditions* additions);

private:
    void copyAnnotations(KFzCatalogAdditions* additions);
    void copyFields(const std::vector<int>& widgets, KFzCatalogAdditions* additions);
    void copyOutline(KFzCatalogAdditions* additions);

    fz_context* m_ctx;
    pdf_document* m_src;
    pdf_document* m_dst;
    pdf_obj* m_root;
    std::vector<int> m_pages;
    std::vector<int> m_copies;     // per page copied so far: the copy's object number
    std::vector<int> m_dstFromSrc; // per source object: 0 not yet, > 0 its copy, -1 left out
    std::vector<char> m_isCopiedPage;
    const char* m_bytes;
    std::size_t m_size;
    std::unique_ptr<KFzRawPageReader> m_reader;
};
