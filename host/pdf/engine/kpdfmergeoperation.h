// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Merging the pages of other PDF files into a document, on MuPDF. Linear in the pages merged
// plus the pages already there: each source file is opened once, its pages are copied with one
// map (so resources shared by its pages are copied once), and the caller writes one new /Kids
// array from the returned list (KFzPageTree::write). The pages keep what they carry: their
// annotations, their links (pointed at the merged copy of their destination page, or removed
// when it was not merged), their form fields (joined to the document's form, renamed on a name
// clash) and the source's outline entries for them (after the document's own). Same rules as
// KFzDocument: the calling thread's context, KFzError on a MuPDF error, one thread at a time.

#include "pdf_global.h"

#include "kpdfpagelist.h"

#include <QString>
#include <QStringList>

#include <vector>

class KFzDocument;

class HOST_PDF_EXPORT KPdfMergeOperation final
{
public:
    // Copies every page of `sources`, in order, into `target` and puts them into `pages` before
    // index `position` (0 = in front, pages.size() = at the end). One unit per page copied;
    // when `units` stops the merge, the pages copied so far stay in `pages`, with what they
    // carry; a page of a source that cannot be read comes in as an empty page (as a document
    // shows it). `pages` must be the list of `target` (KFzPageTree::list or flatten); its catalog
    // entries become the new form and outline. Throws KFzError when a source cannot be opened,
    // has no page to merge ("cannot merge X: it has no pages", "... no page could be
    // recovered") or `position` is out of range; `pages` is then unchanged.
    static KPdfPageList::Outcome merge(KFzDocument& target, KPdfPageList& pages,
                                       const QStringList& sources, int position,
                                       const KPdfPageList::Units& units);

    // Copies the pages at `sourcePages` (indices of `source`'s pages, in that order) into
    // `target` before index `position` of `pages`, the way merge() copies a whole file (one
    // unit per page; a stop keeps the pages copied). `source` may be a copy of `target` made
    // from its bytes, never `target` itself. Throws KFzError when an index or `position` is out
    // of range; `pages` is then unchanged.
    static KPdfPageList::Outcome copyPages(KFzDocument& target, KPdfPageList& pages,
                                           KFzDocument& source, const std::vector<int>& sourcePages,
                                           int position, const KPdfPageList::Units& units);

    // The page count of `path`, or -1 with `error` (one line) when it cannot be opened or has no
    // page to merge (the messages of merge()).
    static int pageCount(const QString& path, QString* error = nullptr);

    // A whole merge from file to file: `input` with the pages of `sources` put after its first
    // `position` pages is written to `output` (a full, compact file; with `incremental` the bytes
    // of `input` followed by one incremental update), through a temporary file in the output's
    // folder renamed over it. `input` is only read. False with `error` (one line) on failure;
    // then nothing is written.
    static bool mergeFiles(const QString& input, const QStringList& sources, int position,
                           const QString& output, bool incremental, QString* error = nullptr,
                           const KPdfPageList::Units& units = KPdfPageList::Units());

    KPdfMergeOperation() = delete;
};
