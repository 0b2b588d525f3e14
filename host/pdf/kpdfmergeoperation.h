#pragma once

// Merging the pages of other PDF files into a document, on MuPDF. Linear in the pages merged
// plus the pages already there: each source file is opened once, its pages are grafted with one
// graft map (so resources shared by its pages are copied once), and the caller writes one new
// /Kids array from the returned list (KFzPageTree::write). Same rules as KFzDocument: the
// calling thread's context, KFzError on a MuPDF error, one thread at a time.

#include "pdf_global.h"

#include "kpdfpagelist.h"

#include <QString>
#include <QStringList>

class KFzDocument;

class HOST_PDF_EXPORT KPdfMergeOperation final
{
public:
    // Grafts every page of `sources`, in order, into `target` and puts them into `pages` before
    // index `position` (0 = in front, pages.size() = at the end). One unit per page grafted;
    // when `units` stops the merge, the pages grafted so far stay in `pages`. `pages` must be
    // the flat list of `target` (KFzPageTree::flatten). Throws KFzError when a source cannot be
    // opened or `position` is out of range; `pages` is then unchanged.
    static KPdfPageList::Outcome merge(KFzDocument& target, KPdfPageList& pages,
                                       const QStringList& sources, int position,
                                       const KPdfPageList::Units& units);

    // The page count of `path`, or -1 with `error` (one line) when it cannot be opened.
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
