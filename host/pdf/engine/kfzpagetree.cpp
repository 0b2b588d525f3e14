// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzpagetree.h"

#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzpageshape_p.h"
#include "kfzpagewalk_p.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <vector>

// As in kfzdocument.cpp: inside fz_try only C calls and plain values; every buffer a block
// writes to is allocated before it.

namespace {

// The root /Pages as stored in the catalog: an indirect reference (borrowed). A direct root is
// made indirect, so that pages can point at it.
pdf_obj* rootReference(fz_context* ctx, pdf_document* doc)
{
    pdf_obj* ref = nullptr;
    fz_var(ref);
    fz_try(ctx)
    {
        pdf_obj* catalog = kfzCatalog(ctx, doc);
        ref = pdf_dict_get(ctx, catalog, PDF_NAME(Pages));
        if (ref && !pdf_is_indirect(ctx, ref) && pdf_is_dict(ctx, ref)) {
            pdf_dict_put_drop(ctx, catalog, PDF_NAME(Pages), pdf_add_object(ctx, doc, ref));
            ref = pdf_dict_get(ctx, catalog, PDF_NAME(Pages));
        }
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    if (!ref || !pdf_is_indirect(ctx, ref))
        throw KFzError(FZ_ERROR_GENERIC, "the document has no page tree");
    return ref;
}

int generationOf(fz_context* ctx, pdf_document* doc, int num)
{
    // Objects inside object streams have generation 0; the entry's field is their index there.
    pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
    return (entry && entry->type != 'o') ? entry->gen : 0;
}

struct Collected
{
    int num;
    int gen;
    fz_rect box;
};

// A page of a damaged file that is no dictionary (an object that did not parse and reads as
// null, or one that is not there) draws as nothing; an empty page of the size it is shown at
// takes its place in the list, so that what is written keeps the page. A new object: MuPDF
// cannot update one beyond its object table in place.
pdf_obj* newEmptyPage(fz_context* ctx, pdf_document* doc, pdf_obj* root, int* num)
{
    pdf_obj* page = pdf_new_dict(ctx, doc, 4);
    pdf_obj* ref = nullptr;
    fz_var(ref);
    fz_try(ctx)
    {
        pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
        pdf_dict_put_rect(ctx, page, PDF_NAME(MediaBox), fz_make_rect(0, 0, 612, 792));
        pdf_dict_put_dict(ctx, page, PDF_NAME(Resources), 0);
        pdf_dict_put(ctx, page, PDF_NAME(Parent), root);
        ref = pdf_add_object(ctx, doc, page);
        *num = pdf_to_num(ctx, ref);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, ref);
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, page);
        fz_rethrow(ctx);
    }
    return page;
}

// What `read` (MuPDF calls only) gives, or `fallback` when MuPDF throws for anything but
// memory: for what a damaged file may lack, where MuPDF's readers find nothing either.
template <typename T, typename Read> T readOr(fz_context* ctx, T fallback, const Read& read)
{
    T value = fallback;
    fz_var(value);
    fz_try(ctx)
    {
        value = read();
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            fz_rethrow(ctx);
        value = fallback;
    }
    return value;
}

// The root of the page tree is a /Pages node without a parent. One that names a parent makes
// every lookup of an inherited attribute go round a cycle, or past the root; one that calls
// itself a page is taken for one of its own kids.
void mendRoot(fz_context* ctx, pdf_obj* root)
{
    fz_try(ctx)
    {
        pdf_obj* node = pdf_resolve_indirect(ctx, root);
        if (pdf_dict_get(ctx, node, PDF_NAME(Parent)))
            pdf_dict_del(ctx, node, PDF_NAME(Parent));
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Type)), PDF_NAME(Pages)))
            pdf_dict_put(ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

// One page: self-sufficient under `root`; its box.
void adoptPage(fz_context* ctx, pdf_document* doc, pdf_obj* root, int num, Collected* out)
{
    pdf_obj* page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        if (num > 0 && num != pdf_to_num(ctx, root))
            page = readOr<pdf_obj*>(ctx, nullptr, [&] { return pdf_load_object(ctx, doc, num); });
        if (!pdf_is_dict(ctx, page)) {
            pdf_drop_obj(ctx, page);
            page = nullptr;
            page = newEmptyPage(ctx, doc, root, &num);
        }
        out->num = num;
        out->gen = generationOf(ctx, doc, num);
        pdf_obj* parent = pdf_dict_get(ctx, page, PDF_NAME(Parent));
        if (pdf_to_num(ctx, parent) != pdf_to_num(ctx, root)) {
            pdf_obj* keys[] = {PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate),
                               PDF_NAME(Resources)};
            for (pdf_obj* key : keys) {
                if (pdf_dict_get(ctx, page, key))
                    continue;
                // Parents in a cycle: nothing to inherit.
                pdf_obj* inherited = readOr<pdf_obj*>(
                    ctx, nullptr, [&] { return pdf_dict_get_inheritable(ctx, page, key); });
                if (inherited)
                    pdf_dict_put(ctx, page, key, inherited);
            }
            pdf_dict_put(ctx, page, PDF_NAME(Parent), root);
        }
        // A box that cannot be worked out is empty, and shown as US Letter.
        out->box = readOr(ctx, fz_empty_rect, [&] {
            fz_rect box;
            fz_matrix ctm;
            pdf_page_obj_transform(ctx, page, &box, &ctm);
            return fz_transform_rect(box, ctm);
        });
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

// The page objects in order: through the page map (constant time per page), or by walking from
// the root for each page when a damaged tree refuses the map.
void collectPageNumbers(fz_context* ctx, pdf_document* doc, int* nums, int count)
{
    int mapped = 0;
    fz_var(mapped);
    fz_try(ctx)
    {
        if (!kfzPageTreeIsShallow(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "page tree too deep for MuPDF's loader");
        pdf_load_page_tree(ctx, doc);
        mapped = 1;
        for (int i = 0; i < count; ++i)
            nums[i] = i < doc->map_page_count ? doc->fwd_page_map[i] : 0;
    }
    fz_always(ctx)
    {
        if (mapped)
            pdf_drop_page_tree(ctx, doc);
    }
    fz_catch(ctx)
    {
        mapped = 0;
    }
    if (mapped && std::all_of(nums, nums + count, [](int n) { return n > 0; }))
        return;
    // MuPDF's own walk per page costs the page count each time, and can loop for ever.
    const std::vector<pdf_obj*> walked = kfzWalkPageTree(ctx, doc, count);
    for (int i = 0; i < count; ++i) {
        if (mapped && nums[i] > 0)
            continue;
        pdf_obj* page = walked[std::size_t(i)];
        nums[i] = page ? pdf_to_num(ctx, page) : 0;
    }
}

// Whether the root already lists exactly these pages.
bool kidsAre(fz_context* ctx, pdf_obj* root, const Collected* pages, int count)
{
    int same = 1;
    fz_var(same);
    fz_try(ctx)
    {
        pdf_obj* kids = pdf_dict_get(ctx, root, PDF_NAME(Kids));
        if (pdf_array_len(ctx, kids) != count ||
            pdf_dict_get_int(ctx, root, PDF_NAME(Count)) != count) {
            same = 0;
        } else {
            for (int i = 0; i < count && same; ++i) {
                pdf_obj* kid = pdf_array_get(ctx, kids, i);
                if (pdf_to_num(ctx, kid) != pages[i].num || pdf_to_gen(ctx, kid) != pages[i].gen)
                    same = 0;
            }
        }
    }
    fz_catch(ctx)
    {
        same = 0;
    }
    return same != 0;
}

// The catalog's entry `key` as an object number, made an object of its own when it is a direct
// dictionary (so that a page list can name it); 0 when there is none.
int catalogEntryNumber(fz_context* ctx, pdf_document* doc, pdf_obj* key)
{
    int num = 0;
    fz_var(num);
    fz_try(ctx)
    {
        pdf_obj* catalog = kfzCatalog(ctx, doc);
        pdf_obj* value = pdf_dict_get(ctx, catalog, key);
        if (pdf_is_dict(ctx, value) && !pdf_is_indirect(ctx, value)) {
            pdf_dict_put_drop(ctx, catalog, key, pdf_add_object(ctx, doc, value));
            value = pdf_dict_get(ctx, catalog, key);
        }
        num = pdf_is_indirect(ctx, value) ? pdf_to_num(ctx, value) : 0;
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return num;
}

// Points the catalog's entry `key` at object `num` (none for 0), unless it does already.
void setCatalogEntry(fz_context* ctx, pdf_document* doc, pdf_obj* key, int num)
{
    fz_try(ctx)
    {
        pdf_obj* catalog = kfzCatalog(ctx, doc);
        pdf_obj* value = pdf_dict_get(ctx, catalog, key);
        const int now = pdf_is_indirect(ctx, value) ? pdf_to_num(ctx, value) : 0;
        if (now != num || (num == 0 && value)) {
            if (num > 0)
                pdf_dict_put_drop(ctx, catalog, key, pdf_new_indirect(ctx, doc, num, 0));
            else
                pdf_dict_del(ctx, catalog, key);
        }
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

} // namespace

std::vector<int> KFzPageTree::pageObjectNumbers(KFzDocument& document)
{
    const int count = document.pageCount();
    std::vector<int> nums(static_cast<std::size_t>(count), 0);
    collectPageNumbers(KFzContext::get(), document.get(), nums.data(), count);
    return nums;
}

int KFzPageTree::makeDirectPagesIndirect(KFzDocument& document)
{
    const int made = kfzMakeDirectKidsIndirect(KFzContext::get(), document.get());
    if (made < 0)
        throw KFzError(FZ_ERROR_MEMORY, "out of memory while reading the page tree");
    return made;
}

KPdfPageList KFzPageTree::flatten(KFzDocument& document)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    pdf_obj* root = rootReference(ctx, doc);
    const int count = document.pageCount();

    std::vector<int> nums(std::size_t(count), 0);
    std::vector<Collected> pages(static_cast<std::size_t>(count));
    makeDirectPagesIndirect(document);
    collectPageNumbers(ctx, doc, nums.data(), count);
    mendRoot(ctx, root);
    // A page that cannot be found (0) is shown as an empty page, and becomes one; so does the
    // root, found as a page of its own.
    for (int i = 0; i < count; ++i)
        adoptPage(ctx, doc, root, nums[std::size_t(i)], &pages[std::size_t(i)]);

    QVector<KPdfPageList::Entry> entries;
    entries.reserve(count);
    for (const Collected& c : pages) {
        KPdfPageList::Entry e;
        e.num = c.num;
        e.gen = c.gen;
        if (fz_is_empty_rect(c.box) || fz_is_infinite_rect(c.box))
            e.size = QSizeF(612, 792);
        else
            e.size = QSizeF(c.box.x1 - c.box.x0, c.box.y1 - c.box.y0);
        entries << e;
    }
    KPdfPageList list(std::move(entries));
    KPdfPageList::Catalog catalog;
    catalog.tracked = true;
    catalog.form = catalogEntryNumber(ctx, doc, PDF_NAME(AcroForm));
    catalog.outline = catalogEntryNumber(ctx, doc, PDF_NAME(Outlines));
    list.setCatalog(catalog);
    if (!kidsAre(ctx, pdf_resolve_indirect(ctx, root), pages.data(), count))
        write(document, list);
    return list;
}

namespace {

// Page `num` as a list entry; false when it is no page dictionary. With `known`, the page's
// size is that.
bool readEntry(fz_context* ctx, pdf_document* doc, int num, KPdfPageList::Entry* out,
               const QSizeF* known = nullptr)
{
    pdf_obj* page = nullptr;
    int ok = 0;
    fz_rect box = fz_empty_rect;
    int gen = 0;
    fz_var(page);
    fz_var(ok);
    fz_var(box);
    fz_var(gen);
    fz_try(ctx)
    {
        page = pdf_load_object(ctx, doc, num);
        ok = pdf_is_dict(ctx, page);
        if (ok) {
            gen = generationOf(ctx, doc, num);
            if (!known)
                box = readOr(ctx, fz_empty_rect, [&] {
                    fz_rect b;
                    fz_matrix ctm;
                    pdf_page_obj_transform(ctx, page, &b, &ctm);
                    return fz_transform_rect(b, ctm);
                });
        }
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        ok = 0;
    }
    out->num = num;
    out->gen = gen;
    if (known)
        out->size = *known;
    else if (fz_is_empty_rect(box) || fz_is_infinite_rect(box))
        out->size = QSizeF(612, 792);
    else
        out->size = QSizeF(box.x1 - box.x0, box.y1 - box.y0);
    return ok != 0;
}

} // namespace

KPdfPageList KFzPageTree::list(KFzDocument& document, const std::vector<int>& knownObjects,
                               const std::vector<QSizeF>& knownSizes,
                               const std::vector<int>& knownGenerations)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    pdf_obj* root = rootReference(ctx, doc);
    const int rootNum = pdf_to_num(ctx, root);
    const int count = document.pageCount();
    const std::size_t n = std::size_t(count);
    QVector<KPdfPageList::Entry> entries;
    entries.reserve(count);
    if (count > 0 && knownObjects.size() == n && knownSizes.size() == n &&
        knownGenerations.size() == n) {
        // Read in one pass from a sound tree (no page written in place, none unreadable, none
        // the root): nothing to walk or read again.
        for (std::size_t i = 0; i < n; ++i) {
            KPdfPageList::Entry e;
            e.num = knownObjects[i];
            e.gen = knownGenerations[i];
            e.size = knownSizes[i];
            entries << e;
        }
    } else {
        makeDirectPagesIndirect(document);
        std::vector<int> nums(n, 0);
        collectPageNumbers(ctx, doc, nums.data(), count);
        const bool known = knownObjects.size() == n && knownSizes.size() == n;
        for (std::size_t i = 0; i < n; ++i) {
            const int num = nums[i];
            KPdfPageList::Entry e;
            const QSizeF* size = known && knownObjects[i] == num ? &knownSizes[i] : nullptr;
            if (num <= 0 || num == rootNum || !readEntry(ctx, doc, num, &e, size))
                return flatten(document);
            entries << e;
        }
    }
    mendRoot(ctx, root);
    KPdfPageList pages(std::move(entries));
    KPdfPageList::Catalog catalog;
    catalog.tracked = true;
    catalog.form = catalogEntryNumber(ctx, doc, PDF_NAME(AcroForm));
    catalog.outline = catalogEntryNumber(ctx, doc, PDF_NAME(Outlines));
    pages.setCatalog(catalog);
    return pages;
}

bool KFzPageTree::replaceUnreadablePages(KFzDocument& document)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    int rootNum = 0;
    try {
        rootNum = pdf_to_num(ctx, rootReference(ctx, doc));
    } catch (const KFzError&) {
        return false; // no page tree: no page to replace
    }
    int unreadable = 0;
    for (int num : pageObjectNumbers(document)) {
        if (num <= 0 || num == rootNum) {
            ++unreadable;
            continue;
        }
        unreadable += readOr(ctx, 1, [&] {
            pdf_obj* page = pdf_load_object(ctx, doc, num);
            const int bad = !pdf_is_dict(ctx, page);
            pdf_drop_obj(ctx, page);
            return bad;
        });
    }
    if (unreadable == 0)
        return false;
    flatten(document);
    return true;
}

void KFzPageTree::write(KFzDocument& document, const KPdfPageList& list)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    pdf_obj* rootRef = rootReference(ctx, doc);
    const int count = list.size();
    std::vector<int> nums(static_cast<std::size_t>(count));
    std::vector<int> gens(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        nums[std::size_t(i)] = list.entries().at(i).num;
        gens[std::size_t(i)] = list.entries().at(i).gen;
    }
    const QByteArray& bytes = document.sourceBytes();
    kfzWritePagesKeepingShape(ctx, doc, pdf_to_num(ctx, rootRef), nums.data(), gens.data(), count,
                              bytes.isEmpty() ? nullptr : bytes.constData(),
                              std::size_t(bytes.size()), document.scannedParents());
    document.dropSupersededCopies();
    KFzDocument::releaseFreedMemory(count);
    const KPdfPageList::Catalog& catalog = list.catalog();
    if (catalog.tracked) {
        setCatalogEntry(ctx, doc, PDF_NAME(AcroForm), catalog.form);
        setCatalogEntry(ctx, doc, PDF_NAME(Outlines), catalog.outline);
    }
}

void KFzPageTree::writeBalanced(KFzDocument& document, const KPdfPageList& list, int fanout)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    pdf_obj* rootRef = rootReference(ctx, doc);
    pdf_obj* root = pdf_resolve_indirect(ctx, rootRef);
    const int count = list.size();
    if (fanout < 2 || count <= fanout) {
        write(document, list);
        return;
    }
    const int groups = (count + fanout - 1) / fanout;
    std::vector<int> nums(static_cast<std::size_t>(count));
    std::vector<int> gens(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        nums[std::size_t(i)] = list.entries().at(i).num;
        gens[std::size_t(i)] = list.entries().at(i).gen;
    }
    pdf_obj* rootKids = nullptr;
    pdf_obj* node = nullptr;
    pdf_obj* nodeRef = nullptr;
    pdf_obj* kids = nullptr;
    fz_var(rootKids);
    fz_var(node);
    fz_var(nodeRef);
    fz_var(kids);
    fz_try(ctx)
    {
        rootKids = pdf_new_array(ctx, doc, groups);
        for (int g = 0; g < groups; ++g) {
            const int first = g * fanout;
            const int n = (first + fanout <= count) ? fanout : count - first;
            node = pdf_new_dict(ctx, doc, 4);
            pdf_dict_put(ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
            pdf_dict_put(ctx, node, PDF_NAME(Parent), rootRef);
            pdf_dict_put_int(ctx, node, PDF_NAME(Count), n);
            nodeRef = pdf_add_object(ctx, doc, node);
            kids = pdf_new_array(ctx, doc, n);
            for (int i = first; i < first + n; ++i) {
                pdf_obj* pageRef =
                    pdf_new_indirect(ctx, doc, nums[std::size_t(i)], gens[std::size_t(i)]);
                pdf_array_push_drop(ctx, kids, pageRef);
                pdf_dict_put(ctx, pdf_resolve_indirect(ctx, pageRef), PDF_NAME(Parent), nodeRef);
            }
            pdf_dict_put_drop(ctx, pdf_resolve_indirect(ctx, nodeRef), PDF_NAME(Kids), kids);
            kids = nullptr;
            pdf_array_push(ctx, rootKids, nodeRef);
            pdf_drop_obj(ctx, nodeRef);
            nodeRef = nullptr;
            pdf_drop_obj(ctx, node);
            node = nullptr;
        }
        pdf_dict_put(ctx, root, PDF_NAME(Kids), rootKids);
        pdf_dict_put_int(ctx, root, PDF_NAME(Count), count);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, kids);
        pdf_drop_obj(ctx, nodeRef);
        pdf_drop_obj(ctx, node);
        pdf_drop_obj(ctx, rootKids);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

KPdfPageList::Entry KFzPageTree::addBlankPage(KFzDocument& document, float width, float height)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    pdf_obj* root = rootReference(ctx, doc);
    pdf_obj* page = nullptr;
    pdf_obj* ref = nullptr;
    int num = 0;
    fz_var(page);
    fz_var(ref);
    fz_try(ctx)
    {
        page = pdf_new_dict(ctx, doc, 4);
        pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
        pdf_dict_put_rect(ctx, page, PDF_NAME(MediaBox), fz_make_rect(0, 0, width, height));
        pdf_dict_put_dict(ctx, page, PDF_NAME(Resources), 0);
        pdf_dict_put(ctx, page, PDF_NAME(Parent), root);
        ref = pdf_add_object(ctx, doc, page);
        num = pdf_to_num(ctx, ref);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    KPdfPageList::Entry e;
    e.num = num;
    e.gen = 0;
    e.size = QSizeF(width, height);
    return e;
}
