// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The page tree of a KFzDocument as a flat list (KPdfPageList). Same rules as KFzDocument: the
// calling thread's context, KFzError on a MuPDF error, one thread at a time.

#include "pdf_global.h"

#include "kpdfpagelist.h"

#include <QSizeF>

#include <vector>

class KFzDocument;

class HOST_PDF_EXPORT KFzPageTree final
{
public:
    // Collects the pages in MuPDF's order in one walk, makes every page self-sufficient (an
    // inherited MediaBox, CropBox, Rotate or Resources is copied onto the page) and hangs all of
    // them under the root: afterwards the root's /Kids is the flat list. Touches only what
    // differs, so an already flat tree is left as it is. A page written as a direct dictionary
    // inside /Kids becomes an object of its own, content and all. A page that cannot be found,
    // or is no dictionary, becomes an empty page (see replaceUnreadablePages).
    static KPdfPageList flatten(KFzDocument& document);

    // The pages in MuPDF's order, leaving the tree as it is (write keeps its shape); the
    // catalog's /AcroForm and /Outlines tracked as flatten does. A tree with a page that cannot
    // be found or is no dictionary is flattened instead (see flatten). Where `knownObjects`
    // gives a page's object number as the tree still has it, its size is taken from
    // `knownSizes` (both from KFzDocument::allPageBounds of the unchanged document) instead of
    // reading its box again. With `knownGenerations` too (allPageBounds gives them for a sound
    // tree only), the list is taken from the three as they are, without reading the tree: only
    // for a document whose page tree has not changed since (no edit, no repair).
    static KPdfPageList list(KFzDocument& document, const std::vector<int>& knownObjects = {},
                             const std::vector<QSizeF>& knownSizes = {},
                             const std::vector<int>& knownGenerations = {});

    // The object numbers of the pages in order, without changing the document: through the page
    // map (constant time per page), or walking from the root for a damaged tree that refuses the
    // map. 0 for a page that cannot be found, and for one written as a direct dictionary
    // (makeDirectPagesIndirect gives those a number).
    static std::vector<int> pageObjectNumbers(KFzDocument& document);

    // A page that cannot be found in a damaged tree, or is no dictionary (an object that did not
    // parse), is taken as an empty US Letter page, which is what it draws as and how the host
    // shows it: flatten puts a new one in its place. This flattens the tree when it holds such
    // a page, and tells whether it did.
    static bool replaceUnreadablePages(KFzDocument& document);

    // Gives every page (and /Pages node) written as a direct dictionary inside /Kids an object
    // of its own, in place; the number of them. Flatten does this first.
    static int makeDirectPagesIndirect(KFzDocument& document);

    // Makes the tree list the pages of `list` in its order, keeping the tree's shape: only the
    // /Kids and /Count that change are written, and the /Parent of pages that move to another
    // node (which get what they inherited there); pages under the root stay there, so a flat
    // tree stays flat. Also the catalog's /AcroForm and /Outlines of the list, when it tracks
    // them (list's and flatten's do).
    static void write(KFzDocument& document, const KPdfPageList& list);

    // Writes `list` as a two-level tree: the root's /Kids are intermediate /Pages nodes of at most
    // `fanout` pages each. MuPDF finds page n by walking /Kids from the start, so on a flat tree
    // of many pages every lookup costs the page count; here it costs about 2 * sqrt(count). For
    // documents that only draw pages (snapshots); the pages must be self-sufficient (flatten).
    static void writeBalanced(KFzDocument& document, const KPdfPageList& list, int fanout);

    // A new page object without content under the root (not yet in /Kids).
    static KPdfPageList::Entry addBlankPage(KFzDocument& document, float width, float height);

    KFzPageTree() = delete;
};
