// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdfmergeoperation.h"

#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzpagecopier_p.h"
#include "kfzpagetree.h"
#include "kfzpagewalk_p.h"
#include "kfzwarningcapture.h"
#include "kfzwriter.h"

#include <QFile>
#include <QFileInfo>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each source is copied by one KFzPageCopier: its pages first (one unit each), then what they
// carry. A merged page is a new dictionary in the target holding copies of what a page needs;
// its /Parent is the target's root, so it is self-sufficient there like every page of a
// flattened tree. What the pages add to the target's form and outline goes into new catalog
// objects, named by the page list, so that undo puts back the old ones.

namespace {

// The target's root /Pages as an indirect reference (borrowed).
pdf_obj* rootReference(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* ref = nullptr;
    fz_var(ref);
    fz_try(ctx)
    {
        ref = kfzPageTreeRoot(ctx, doc);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    if (!ref || !pdf_is_indirect(ctx, ref))
        throw KFzError(FZ_ERROR_GENERIC, "the document has no flat page tree");
    return ref;
}

QString nameOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// The catalog's /AcroForm and /Outlines as they are now.
KPdfPageList::Catalog catalogNow(fz_context* ctx, pdf_document* doc)
{
    KPdfPageList::Catalog catalog;
    catalog.tracked = true;
    fz_try(ctx)
    {
        pdf_obj* root = kfzCatalog(ctx, doc);
        catalog.form = pdf_to_num(ctx, pdf_dict_get(ctx, root, PDF_NAME(AcroForm)));
        catalog.outline = pdf_to_num(ctx, pdf_dict_get(ctx, root, PDF_NAME(Outlines)));
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return catalog;
}

// Whether object `num` of `doc` reads as a dictionary (a page of a damaged file may not).
bool isDictionary(pdf_document* doc, int num)
{
    fz_context* ctx = KFzContext::get();
    int dict = 0;
    fz_var(dict);
    fz_try(ctx)
    {
        pdf_obj* obj = pdf_load_object(ctx, doc, num);
        dict = pdf_is_dict(ctx, obj);
        pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        dict = 0;
    }
    return dict != 0;
}

// `path` opened, from its bytes where it reads whole (KFzDocument::kInMemoryLimit; else MuPDF
// opens the file itself, and says why it cannot).
std::unique_ptr<KFzDocument> openSource(const QString& path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly) && file.size() > 0 &&
        file.size() <= KFzDocument::kInMemoryLimit) {
        try {
            bytes = file.readAll();
        } catch (const std::bad_alloc&) {
            bytes.clear();
        }
        if (bytes.size() != file.size())
            bytes.clear();
    }
    file.close();
    return bytes.isEmpty() ? KFzDocument::open(path) : KFzDocument::openMemory(bytes);
}

KFzError refusal(const QString& path, const char* why)
{
    return KFzError(
        FZ_ERROR_GENERIC,
        QStringLiteral("cannot merge %1: %2").arg(nameOf(path), QLatin1String(why)).toStdString());
}

// The page objects of `source` (opened from `path`) in order, 0 for a page that cannot be found
// or read (merged as an empty page, which is how the document shows it); throws when there is
// no page to merge. A page written as a direct dictionary gets a number.
std::vector<int> pagesToMerge(KFzDocument& source, const QString& path)
{
    // A sound tree is read in one pass from the file's bytes: every page an indirect
    // dictionary, none loaded into MuPDF (for a file with object streams that would parse
    // every stream holding a page, twice over counting the teardown).
    std::vector<int> objects;
    std::vector<int> generations;
    source.allPageBounds(nullptr, &objects, nullptr, &generations);
    if (!generations.empty() && !objects.empty())
        return objects;

    KFzPageTree::makeDirectPagesIndirect(source);
    std::vector<int> nums = KFzPageTree::pageObjectNumbers(source);
    for (int& num : nums)
        if (num > 0 && !isDictionary(source.get(), num))
            num = 0;
    const bool repaired = source.wasRepaired();
    if (nums.empty())
        throw refusal(path, repaired ? "no page could be recovered" : "it has no pages");
    if (std::none_of(nums.begin(), nums.end(), [](int n) { return n > 0; }))
        throw refusal(path, "no page could be recovered");
    return nums;
}

KPdfPageList::Outcome copyAll(KFzDocument& target, KPdfPageList& pages,
                              const std::vector<KFzDocument*>& documents,
                              std::vector<std::vector<int>>& numbers, int total, int position,
                              const KPdfPageList::Units& units);

} // namespace

KPdfPageList::Outcome KPdfMergeOperation::merge(KFzDocument& target, KPdfPageList& pages,
                                                const QStringList& sources, int position,
                                                const KPdfPageList::Units& units)
{
    if (position < 0 || position > pages.size())
        throw KFzError(FZ_ERROR_GENERIC, "the merge position is outside the document");
    rootReference(KFzContext::get(), target.get());

    // Every source opens before anything is copied: a bad file changes nothing.
    std::vector<std::unique_ptr<KFzDocument>> documents;
    std::vector<std::vector<int>> numbers;
    int total = 0;
    for (const QString& path : sources) {
        std::unique_ptr<KFzDocument> source;
        try {
            source = openSource(path);
        } catch (const KFzError& e) {
            throw KFzError(
                e.code(),
                QStringLiteral("cannot open %1: %2").arg(nameOf(path), e.message()).toStdString());
        }
        std::vector<int> nums = pagesToMerge(*source, path);
        total += int(nums.size());
        documents.push_back(std::move(source));
        numbers.push_back(std::move(nums));
    }

    std::vector<KFzDocument*> raw;
    for (const std::unique_ptr<KFzDocument>& d : documents)
        raw.push_back(d.get());
    return copyAll(target, pages, raw, numbers, total, position, units);
}

namespace {

// Copies the pages `numbers[s]` of each `documents[s]` into `target` before `position`.
KPdfPageList::Outcome copyAll(KFzDocument& target, KPdfPageList& pages,
                              const std::vector<KFzDocument*>& documents,
                              std::vector<std::vector<int>>& numbers, int total, int position,
                              const KPdfPageList::Units& units)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* dst = target.get();
    pdf_obj* root = rootReference(ctx, dst);
    QVector<KPdfPageList::Entry> merged;
    merged.reserve(total);
    KPdfPageList::Outcome outcome;
    outcome.total = total;
    KFzCatalogAdditions additions;
    bool stopped = false;
    for (std::size_t s = 0; s < documents.size() && !stopped; ++s) {
        const int count = int(numbers[s].size());
        const QByteArray& bytes = documents[s]->sourceBytes();
        KFzPageCopier copier(documents[s]->get(), dst, root, std::move(numbers[s]),
                             bytes.isEmpty() ? nullptr : bytes.constData(),
                             std::size_t(bytes.size()));
        for (int i = 0; i < count; ++i) {
            if (units.proceed && !units.proceed()) {
                stopped = true;
                break;
            }
            KPdfPageList::Entry e;
            fz_rect box = fz_empty_rect;
            copier.copyPage(i, &e.num, &box);
            e.gen = 0;
            if (fz_is_empty_rect(box) || fz_is_infinite_rect(box))
                e.size = QSizeF(612, 792);
            else
                e.size = QSizeF(box.x1 - box.x0, box.y1 - box.y0);
            merged << e;
            ++outcome.done;
            if (units.progress)
                units.progress(outcome.done, total);
        }
        // The pages copied, also of a merge stopped part-way, keep what they carry.
        copier.copyWhatPagesCarry(&additions);
    }
    KFzPageCopier::finishCatalog(dst, &additions);

    QVector<KPdfPageList::Entry> entries;
    entries.reserve(pages.size() + merged.size());
    const QVector<KPdfPageList::Entry>& old = pages.entries();
    entries << old.mid(0, position) << merged << old.mid(position);
    KPdfPageList::Catalog catalog = pages.catalog();
    if (catalog.tracked)
        catalog = catalogNow(ctx, dst);
    pages = KPdfPageList(std::move(entries));
    pages.setCatalog(catalog);
    return outcome;
}

} // namespace

KPdfPageList::Outcome KPdfMergeOperation::copyPages(KFzDocument& target, KPdfPageList& pages,
                                                    KFzDocument& source,
                                                    const std::vector<int>& sourcePages,
                                                    int position, const KPdfPageList::Units& units)
{
    if (position < 0 || position > pages.size())
        throw KFzError(FZ_ERROR_GENERIC, "the copy position is outside the document");
    KFzPageTree::makeDirectPagesIndirect(source);
    const std::vector<int> all = KFzPageTree::pageObjectNumbers(source);
    std::vector<std::vector<int>> numbers(1);
    numbers[0].reserve(sourcePages.size());
    for (int index : sourcePages) {
        if (index < 0 || std::size_t(index) >= all.size())
            throw KFzError(FZ_ERROR_GENERIC, "the source has no such page");
        const int num = all[std::size_t(index)];
        numbers[0].push_back(num > 0 && isDictionary(source.get(), num) ? num : 0);
    }
    return copyAll(target, pages, {&source}, numbers, int(sourcePages.size()), position, units);
}

int KPdfMergeOperation::pageCount(const QString& path, QString* error)
{
    KFzWarningCapture quiet;
    std::unique_ptr<KFzDocument> document;
    try {
        document = openSource(path);
    } catch (const KFzError& e) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(nameOf(path), e.message());
        return -1;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("cannot open %1: out of memory").arg(nameOf(path));
        return -1;
    }
    try {
        return int(pagesToMerge(*document, path).size());
    } catch (const KFzError& e) {
        if (error)
            *error = e.message();
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("cannot merge %1: out of memory").arg(nameOf(path));
    }
    return -1;
}

bool KPdfMergeOperation::mergeFiles(const QString& input, const QStringList& sources, int position,
                                    const QString& output, bool incremental, QString* error,
                                    const KPdfPageList::Units& units)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (QFileInfo(input).absoluteFilePath() == QFileInfo(output).absoluteFilePath())
        return fail(QStringLiteral("the output would replace the input %1").arg(nameOf(input)));
    KFzWarningCapture quiet;
    std::unique_ptr<KFzDocument> document;
    KPdfPageList pages;
    try {
        document = KFzDocument::open(input);
        pages = KFzPageTree::list(*document);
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
    KFzWriter writer(*document);
    writer.setOutputFile(output);
    writer.setIncremental(incremental);
    writer.setCheckedPages(int(pages.size()));
    QString why;
    const bool written = writer.write(&why);
    if (!written)
        return fail(QStringLiteral("cannot write %1: %2").arg(nameOf(output), why));
    return true;
}
