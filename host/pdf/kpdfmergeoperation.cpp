/*
 * Grafts the pages of other PDF files into an open MuPDF document and splices them into its flat
 * page list. merge works in two passes: it first opens each source and collects its page object
 * numbers, then copies page after page and builds the list entries. It leaves the target's /Kids
 * array alone, so KFzPageTree::flatten has to run before it and KFzPageTree::write after it, as
 * mergeFiles does before saving. The helpers turn MuPDF errors into KFzError, which pageCount and
 * mergeFiles turn into -1 or false with a message.
 */
#include "kpdfmergeoperation.h"

#include "katomicfile.h"
#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzpagetree.h"
#include "kfzwarningcapture.h"

#include <QFile>
#include <QFileInfo>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// As in kfzdocument.cpp: inside fz_try only C calls and plain values. A merged page is a new
// dictionary in the target holding grafted copies of what a page needs; its /Parent is the
// target's root, so it is self-sufficient there like every page of a flattened tree.

namespace {

// What a merged page takes from its source page (after inheritance is resolved). /Annots is
// left out: annotations point back at their page (/P) and would pull the whole source tree in.
pdf_obj* const* copiedKeys(int* count)
{
    // Static, so the pointer handed out stays valid after the call. /Parent is not in the table:
    // graftPage sets it to the target's root instead of grafting the source's tree.
    static pdf_obj* const keys[] = {
        PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox),
        PDF_NAME(BleedBox), PDF_NAME(TrimBox),   PDF_NAME(ArtBox),   PDF_NAME(Rotate),
        PDF_NAME(UserUnit), PDF_NAME(Group),
    };
    *count = int(sizeof(keys) / sizeof(keys[0]));
    return keys;
}

// The target's root /Pages as an indirect reference (borrowed).
pdf_obj* rootReference(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* ref = nullptr;
    // MuPDF raises errors with longjmp. A local assigned inside fz_try and read after it needs
    // fz_var, or its value is undefined once an error has jumped.
    fz_var(ref);
    fz_try(ctx)
    {
        ref = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    }
    fz_catch(ctx)
    {
        // fz_catch has already popped MuPDF's error frame, so a C++ exception may leave from here;
        // thrown inside fz_try it would skip that pop.
        KFzError::throwCaught(ctx);
    }
    // Each merged page stores this reference as its /Parent, so the root has to be an object of
    // its own that many pages can point to.
    if (!ref || !pdf_is_indirect(ctx, ref))
        throw KFzError(FZ_ERROR_GENERIC, "the document has no flat page tree");
    return ref;
}

// What graftPage hands back: the page's object number in the target and its box as displayed, with
// rotation applied.
struct Grafted
{
    int num = 0;
    fz_rect box;
};

// One page of `src` (object `num`) as a new page object of `dst` under `root`.
void graftPage(fz_context* ctx, pdf_graft_map* map, pdf_document* src, pdf_document* dst,
               pdf_obj* root, int num, Grafted* out)
{
    int keyCount = 0;
    pdf_obj* const* keys = copiedKeys(&keyCount);
    pdf_obj* page = nullptr;
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    fz_rect box = fz_empty_rect;
    fz_matrix ctm = fz_identity;
    fz_var(page);
    fz_var(dict);
    fz_var(ref);
    fz_try(ctx)
    {
        page = pdf_load_object(ctx, src, num);
        pdf_flatten_inheritable_page_items(ctx, page);
        // Room for the copied keys plus /Type and /Parent.
        dict = pdf_new_dict(ctx, dst, keyCount + 2);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Page));
        for (int k = 0; k < keyCount; ++k) {
            // A key the source page lacks stays absent in the copy. pdf_graft_mapped_object
            // returns a new reference, which the put_drop form hands over to the dictionary.
            pdf_obj* value = pdf_dict_get(ctx, page, keys[k]);
            if (value)
                pdf_dict_put_drop(ctx, dict, keys[k], pdf_graft_mapped_object(ctx, map, value));
        }
        pdf_dict_put(ctx, dict, PDF_NAME(Parent), root);
        ref = pdf_add_object(ctx, dst, dict);
        out->num = pdf_to_num(ctx, ref);
        // Measured on the new dictionary, after its keys are in place. A 612 x 792 /MediaBox with
        // /Rotate 90 gives a box of 792 x 612.
        pdf_page_obj_transform(ctx, dict, &box, &ctm);
        out->box = fz_transform_rect(box, ctm);
    }
    fz_always(ctx)
    {
        // Runs on success and on error. These are this function's own references; the target's
        // object table holds its own to the new page.
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, dict);
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

// Lets unique_ptr drop a graft map. KFzError is swallowed because an exception leaving a
// unique_ptr destructor would end the program.
struct GraftMapDeleter
{
    void operator()(pdf_graft_map* map) const
    {
        try {
            pdf_drop_graft_map(KFzContext::get(), map);
        } catch (const KFzError&) {
        }
    }
};

pdf_graft_map* newGraftMap(fz_context* ctx, pdf_document* dst)
{
    pdf_graft_map* map = nullptr;
    fz_var(map);
    fz_try(ctx)
    {
        map = pdf_new_graft_map(ctx, dst);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return map;
}

QString nameOf(const QString& path)
{
    // A path ending in a slash has an empty file name; the whole path then stands in for it in
    // messages.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}


} // namespace

KPdfPageList::Outcome KPdfMergeOperation::merge(KFzDocument& target, KPdfPageList& pages,
                                                const QStringList& sources, int position,
                                                const KPdfPageList::Units& units)
{
    if (position < 0 || position > pages.size())
        throw KFzError(FZ_ERROR_GENERIC, "the merge position is outside the document");
    fz_context* ctx = KFzContext::get();
    pdf_document* dst = target.get();
    pdf_obj* root = rootReference(ctx, dst);

    // Every source opens before anything is grafted: a bad file changes nothing.
    std::vector<std::unique_ptr<KFzDocument>> documents;
    // Runs parallel to documents: numbers[s] holds the page object numbers of documents[s], valid
    // in that file only.
    std::vector<std::vector<int>> numbers;
    int total = 0;
    for (const QString& path : sources) {
        std::unique_ptr<KFzDocument> source;
        try {
            source = KFzDocument::open(path);
        } catch (const KFzError& e) {
            throw KFzError(e.code(), QStringLiteral("cannot open %1: %2")
                                         .arg(nameOf(path), e.message())
                                         .toStdString());
        }
        const std::vector<int> nums = KFzPageTree::pageObjectNumbers(*source);
        const int count = int(nums.size());
        // A number of 0 or less marks a page without a usable object. For 5, 0, 9 the message
        // names page 2, and no page has been grafted yet.
        for (int i = 0; i < count; ++i)
            if (nums[std::size_t(i)] <= 0)
                throw KFzError(FZ_ERROR_GENERIC, QStringLiteral("page %1 of %2 cannot be found")
                                                     .arg(i + 1)
                                                     .arg(nameOf(path))
                                                     .toStdString());
        total += count;
        documents.push_back(std::move(source));
        numbers.push_back(std::move(nums));
    }

    QVector<KPdfPageList::Entry> merged;
    merged.reserve(total);
    KPdfPageList::Outcome outcome;
    outcome.total = total;
    bool stopped = false;
    for (std::size_t s = 0; s < documents.size() && !stopped; ++s) {
        pdf_document* src = documents[s]->get();
        // One map per source, because object 12 of one file is unrelated to object 12 of the next.
        // It is dropped at the end of each round, while its source is still open.
        std::unique_ptr<pdf_graft_map, GraftMapDeleter> map(newGraftMap(ctx, dst));
        for (int num : numbers[s]) {
            // Asked before each page, so a stop falls between two complete pages. The break leaves
            // just the inner loop; the flag ends the outer one, and done stays below total.
            if (units.proceed && !units.proceed()) {
                stopped = true;
                break;
            }
            Grafted g;
            graftPage(ctx, map.get(), src, dst, root, num, &g);
            KPdfPageList::Entry e;
            e.num = g.num;
            e.gen = 0;
            // A page without a usable box still needs a size in the list, so it gets 612 x 792
            // points.
            if (fz_is_empty_rect(g.box) || fz_is_infinite_rect(g.box))
                e.size = QSizeF(612, 792);
            else
                e.size = QSizeF(g.box.x1 - g.box.x0, g.box.y1 - g.box.y0);
            merged << e;
            ++outcome.done;
            if (units.progress)
                units.progress(outcome.done, total);
        }
    }

    QVector<KPdfPageList::Entry> entries;
    entries.reserve(pages.size() + merged.size());
    // A reference into pages, so the new list is built completely before pages is replaced. With 5
    // old pages, 3 merged and position 2 the order is old 0-1, the 3 merged, old 2-4.
    const QVector<KPdfPageList::Entry>& old = pages.entries();
    entries << old.mid(0, position) << merged << old.mid(position);
    pages = KPdfPageList(std::move(entries));
    return outcome;
}

int KPdfMergeOperation::pageCount(const QString& path, QString* error)
{
    KFzWarningCapture quiet;
    try {
        return KFzDocument::open(path)->pageCount();
    } catch (const KFzError& e) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(nameOf(path), e.message());
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("cannot open %1: out of memory").arg(nameOf(path));
    }
    return -1;
}

bool KPdfMergeOperation::mergeFiles(const QString& input, const QStringList& sources,
                                    int position, const QString& output, bool incremental,
                                    QString* error, const KPdfPageList::Units& units)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Compared as absolute paths, so a relative output name still matches an absolute input in the
    // same folder.
    if (QFileInfo(input).absoluteFilePath() == QFileInfo(output).absoluteFilePath())
        return fail(QStringLiteral("the output would replace the input %1").arg(nameOf(input)));
    KFzWarningCapture quiet;
    std::unique_ptr<KFzDocument> document;
    KPdfPageList pages;
    try {
        document = KFzDocument::open(input);
        pages = KFzPageTree::flatten(*document);
        // merge checks this too; testing here gives a message with the file name and page count,
        // before a source is opened.
        if (position < 0 || position > pages.size())
            return fail(QStringLiteral("%1 has %2 pages: cannot merge after page %3")
                            .arg(nameOf(input))
                            .arg(pages.size())
                            .arg(position));
        merge(*document, pages, sources, position, units);
        KFzPageTree::write(*document, pages);
    } catch (const KFzError& e) {
        return fail(e.message());
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("out of memory"));
    }
    KFzDocument* fz = document.get();
    // Taken after the merge, so it covers the pages added as well.
    const int count = int(pages.size());
    QString why;
    const bool written = KAtomicFile::replace(
        output,
        [fz, incremental, count](const QString& temp) {
            // Appends to the input's bytes, or else writes a full file; either goes to the
            // temporary path, not to output itself.
            if (incremental) {
                fz->writeCurrentState(temp, count);
            } else {
                fz->writeCollected(temp, false, count);
            }
        },
        &why);
    if (!written)
        return fail(QStringLiteral("cannot write %1: %2").arg(nameOf(output), why));
    return true;
}
