// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzpagecopier_p.h"

#include "kfzcontext.h"
#include "kfzerror.h"
#include "kfzpagewalk_p.h"

#include <mupdf/fitz.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

// As in kfzdocument.cpp: inside fz_try only C calls and plain values; every buffer a block
// writes to is allocated before it. The copy functions below nest one fz_try per level of the
// object they copy, and MuPDF's error stack holds 256: a copy goes at most kMaxCopyDepth deep
// (sound objects are a few levels deep; deeper ones are cut off as null).

namespace {

constexpr int kMaxCopyDepth = 96;
// Outline items copied from one source at most, and how deep.
constexpr int kMaxOutlineItems = 100000;
constexpr int kMaxOutlineDepth = 32;
// A field hierarchy deeper than this is taken as broken.
constexpr int kMaxFieldDepth = 32;

// What the copy functions share: the source, the target, and per source object what became of
// it (0 not copied yet, > 0 the copy's number, -1 left out).
struct CopyMap
{
    pdf_document* src;
    pdf_document* dst;
    int* dstFromSrc;
    const char* copiedPage; // per source object: a page that has a copy
    int len;
    const int* pages; // the source's page objects in order, for destinations by page index
    int pageCount;
    KFzRawPageReader* reader; // null: MuPDF reads every object of the source
    const char* bytes;        // what the source was opened from, or null
    std::size_t size;
};

// Object `num` of the source into MuPDF's cache straight from the bytes, where that can be.
void preload(const CopyMap* m, int num)
{
    if (m->reader)
        m->reader->preloadObject(num);
}

// The data of stream `num` of the source as it is stored (still encoded), taken from the bytes
// the source was opened from where they plainly hold it: /Length bytes at the stream's start,
// then "endstream". What MuPDF's raw stream gives then, without its filters. Null where MuPDF
// must read it: an encrypted or repaired source, data replaced in memory, a length that does
// not end at "endstream".
fz_buffer* storedStreamData(fz_context* ctx, const CopyMap* m, int num, pdf_obj* dict)
{
    pdf_document* src = m->src;
    if (!m->bytes || src->crypt || src->repair_attempted || num <= 0 ||
        num >= pdf_xref_len(ctx, src))
        return nullptr;
    const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, src, num);
    if (!entry || entry->type != 'n' || entry->stm_buf || entry->stm_ofs <= 0)
        return nullptr;
    const int length = pdf_dict_get_int(ctx, dict, PDF_NAME(Length));
    const std::size_t begin = std::size_t(entry->stm_ofs);
    if (length < 0 || begin > m->size || std::size_t(length) > m->size - begin)
        return nullptr;
    std::size_t at = begin + std::size_t(length);
    for (int i = 0; i < 4 && at < m->size; ++i, ++at) {
        const char c = m->bytes[at];
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            break;
    }
    static const char kEnd[] = "endstream";
    if (m->size - at < sizeof kEnd - 1 || std::memcmp(m->bytes + at, kEnd, sizeof kEnd - 1) != 0)
        return nullptr;
    return fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(m->bytes + begin), std::size_t(length));
}

// Object `num` of `doc`, borrowed: the document holds it while it is not replaced.
pdf_obj* borrowObject(fz_context* ctx, pdf_document* doc, int num)
{
    pdf_obj* obj = pdf_load_object(ctx, doc, num);
    pdf_drop_obj(ctx, obj);
    return obj;
}

CopyMap copyMapOf(pdf_document* src, pdf_document* dst, std::vector<int>& dstFromSrc,
                  std::vector<char>& copiedPage, const std::vector<int>& pages,
                  KFzRawPageReader* reader, const char* bytes, std::size_t size)
{
    return CopyMap{src,
                   dst,
                   dstFromSrc.data(),
                   copiedPage.data(),
                   int(dstFromSrc.size()),
                   pages.data(),
                   int(pages.size()),
                   reader,
                   bytes,
                   size};
}

// Parts of the source's page tree and catalog: never copied.
int isStructural(fz_context* ctx, pdf_obj* obj)
{
    pdf_obj* type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
    return pdf_name_eq(ctx, type, PDF_NAME(Page)) || pdf_name_eq(ctx, type, PDF_NAME(Pages)) ||
           pdf_name_eq(ctx, type, PDF_NAME(Catalog));
}

pdf_obj* copyObject(fz_context* ctx, const CopyMap* m, pdf_obj* obj, int depth);

pdf_obj* copyIndirect(fz_context* ctx, const CopyMap* m, pdf_obj* ref, int depth)
{
    const int num = pdf_to_num(ctx, ref);
    if (num <= 0 || num >= m->len)
        return PDF_NULL; // as MuPDF reads a reference to no object
    if (m->dstFromSrc[num] > 0)
        return pdf_new_indirect(ctx, m->dst, m->dstFromSrc[num], 0);
    if (m->dstFromSrc[num] < 0)
        return nullptr;
    if (depth > kMaxCopyDepth)
        return PDF_NULL; // not mapped: a reference from nearer the top still copies it
    preload(m, num);
    pdf_obj* target = pdf_resolve_indirect(ctx, ref);
    if (isStructural(ctx, target)) {
        m->dstFromSrc[num] = -1;
        return nullptr;
    }
    const int copyNum = pdf_create_object(ctx, m->dst);
    m->dstFromSrc[num] = copyNum;
    pdf_obj* copy = nullptr;
    pdf_obj* copyRef = nullptr;
    fz_buffer* buffer = nullptr;
    fz_var(copy);
    fz_var(copyRef);
    fz_var(buffer);
    fz_try(ctx)
    {
        copy = target ? copyObject(ctx, m, target, depth + 1) : PDF_NULL;
        pdf_update_object(ctx, m->dst, copyNum, copy ? copy : PDF_NULL);
        copyRef = pdf_new_indirect(ctx, m->dst, copyNum, 0);
        if (pdf_is_stream(ctx, ref)) {
            // Still encoded (decrypted, when the source is encrypted): /Filter stays.
            buffer = storedStreamData(ctx, m, num, target);
            if (!buffer)
                buffer = pdf_load_raw_stream_number(ctx, m->src, num);
            pdf_update_stream(ctx, m->dst, copyRef, buffer, 1);
        }
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, copy);
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, copyRef);
        fz_rethrow(ctx);
    }
    return copyRef;
}

// A copy of `obj` bound to the target (owned); null when it is left out. In a dictionary a key
// left out goes; in an array the element goes.
pdf_obj* copyObject(fz_context* ctx, const CopyMap* m, pdf_obj* obj, int depth)
{
    if (!obj)
        return nullptr;
    if (pdf_is_indirect(ctx, obj))
        return copyIndirect(ctx, m, obj, depth);
    const int dict = pdf_is_dict(ctx, obj);
    if (!dict && !pdf_is_array(ctx, obj))
        return pdf_keep_obj(ctx, obj);
    if (depth > kMaxCopyDepth)
        return PDF_NULL;
    pdf_obj* copy = nullptr;
    fz_var(copy);
    fz_try(ctx)
    {
        if (dict) {
            const int len = pdf_dict_len(ctx, obj);
            copy = pdf_new_dict(ctx, m->dst, len);
            for (int i = 0; i < len; ++i) {
                pdf_obj* value = copyObject(ctx, m, pdf_dict_get_val(ctx, obj, i), depth + 1);
                if (value)
                    pdf_dict_put_drop(ctx, copy, pdf_dict_get_key(ctx, obj, i), value);
            }
        } else {
            const int len = pdf_array_len(ctx, obj);
            copy = pdf_new_array(ctx, m->dst, len > 0 ? len : 1);
            for (int i = 0; i < len; ++i) {
                pdf_obj* value = copyObject(ctx, m, pdf_array_get(ctx, obj, i), depth + 1);
                if (value)
                    pdf_array_push_drop(ctx, copy, value);
            }
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, copy);
        fz_rethrow(ctx);
    }
    return copy;
}

bool isOneOf(fz_context* ctx, pdf_obj* key, pdf_obj* const* names)
{
    for (; *names; ++names)
        if (pdf_name_eq(ctx, key, *names))
            return true;
    return false;
}

// What a link's copy takes from elsewhere, and an outline item's.
pdf_obj* const kLinkOwnKeys[] = {PDF_NAME(Dest), PDF_NAME(A), nullptr};
pdf_obj* const kOutlineLinks[] = {PDF_NAME(Parent), PDF_NAME(Prev), PDF_NAME(Next),
                                  PDF_NAME(First),  PDF_NAME(Last), PDF_NAME(Count),
                                  nullptr};
pdf_obj* const kOutlineOwnKeys[] = {PDF_NAME(Parent), PDF_NAME(Prev), PDF_NAME(Next),
                                    PDF_NAME(First),  PDF_NAME(Last), PDF_NAME(Count),
                                    PDF_NAME(Dest),   PDF_NAME(A),    nullptr};

// `dict` without the keys `skip` (null-terminated), copied.
pdf_obj* copyDictWithout(fz_context* ctx, const CopyMap* m, pdf_obj* dict, pdf_obj* const* skip)
{
    pdf_obj* copy = pdf_new_dict(ctx, m->dst, pdf_dict_len(ctx, dict));
    fz_try(ctx)
    {
        const int len = pdf_dict_len(ctx, dict);
        for (int i = 0; i < len; ++i) {
            pdf_obj* key = pdf_dict_get_key(ctx, dict, i);
            if (isOneOf(ctx, key, skip))
                continue;
            pdf_obj* value = copyObject(ctx, m, pdf_dict_get_val(ctx, dict, i), 1);
            if (value)
                pdf_dict_put_drop(ctx, copy, key, value);
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, copy);
        fz_rethrow(ctx);
    }
    return copy;
}

// The explicit destination (owned) on the copy of the page `dest` points at: `dest` may be an
// explicit destination, a name or string of the source's named destinations, or a dictionary
// with /D. Null when it points at no copied page.
pdf_obj* remapDestination(fz_context* ctx, const CopyMap* m, pdf_obj* dest)
{
    fz_var(dest);
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
        dest = pdf_lookup_dest(ctx, m->src, dest);
    if (pdf_is_dict(ctx, dest))
        dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    const int len = pdf_array_len(ctx, dest);
    if (len < 1)
        return nullptr;
    pdf_obj* page = pdf_array_get(ctx, dest, 0);
    int num = 0;
    if (pdf_is_indirect(ctx, page)) {
        num = pdf_to_num(ctx, page);
    } else if (pdf_is_int(ctx, page)) {
        // A page index, as some writers put in a local destination.
        const int index = pdf_to_int(ctx, page);
        num = (index >= 0 && index < m->pageCount) ? m->pages[index] : 0;
    }
    if (num <= 0 || num >= m->len || !m->copiedPage[num])
        return nullptr;
    pdf_obj* copy = pdf_new_array(ctx, m->dst, len);
    fz_try(ctx)
    {
        pdf_array_push_drop(ctx, copy, pdf_new_indirect(ctx, m->dst, m->dstFromSrc[num], 0));
        for (int i = 1; i < len; ++i) {
            pdf_obj* value = copyObject(ctx, m, pdf_array_get(ctx, dest, i), 1);
            pdf_array_push_drop(ctx, copy, value ? value : PDF_NULL);
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, copy);
        fz_rethrow(ctx);
    }
    return copy;
}

// Where a link or outline item goes inside the document: its /Dest, or its GoTo action's /D;
// null when it goes elsewhere (a web address, another file) or nowhere.
pdf_obj* localDestination(fz_context* ctx, pdf_obj* dict, int* isAction)
{
    *isAction = 0;
    pdf_obj* dest = pdf_dict_get(ctx, dict, PDF_NAME(Dest));
    if (dest)
        return dest;
    pdf_obj* action = pdf_dict_get(ctx, dict, PDF_NAME(A));
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo))) {
        *isAction = 1;
        return pdf_dict_get(ctx, action, PDF_NAME(D));
    }
    return nullptr;
}

// `dict` (a link or an outline item) without the keys `skip` (which name /Dest and /A), copied
// with `dest` (owned, taken) as its destination in the form it had: /Dest, or a GoTo action
// without what follows it (/Next).
pdf_obj* copyWithDestination(fz_context* ctx, const CopyMap* m, pdf_obj* dict, int isAction,
                             pdf_obj* dest, pdf_obj* const* skip)
{
    pdf_obj* copy = nullptr;
    pdf_obj* action = nullptr;
    fz_var(copy);
    fz_var(action);
    fz_try(ctx)
    {
        copy = copyDictWithout(ctx, m, dict, skip);
        if (isAction) {
            action = pdf_new_dict(ctx, m->dst, 2);
            pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(GoTo));
            pdf_dict_put(ctx, action, PDF_NAME(D), dest);
            pdf_dict_put(ctx, copy, PDF_NAME(A), action);
        } else {
            pdf_dict_put(ctx, copy, PDF_NAME(Dest), dest);
        }
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, action);
        pdf_drop_obj(ctx, dest);
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, copy);
        fz_rethrow(ctx);
    }
    return copy;
}

// One entry of a copied page's /Annots: the reference to its copy (owned), or null when it is
// left out (a link to a page not copied). Every copy is an object of its own, so that form
// fields can refer to it.
pdf_obj* copyAnnotation(fz_context* ctx, const CopyMap* m, pdf_obj* entry)
{
    const int num = pdf_is_indirect(ctx, entry) ? pdf_to_num(ctx, entry) : 0;
    if (num > 0 && num < m->len && m->dstFromSrc[num] != 0)
        return m->dstFromSrc[num] > 0 ? pdf_new_indirect(ctx, m->dst, m->dstFromSrc[num], 0)
                                      : nullptr;
    preload(m, num);
    pdf_obj* annot = pdf_resolve_indirect(ctx, entry);
    if (!pdf_is_dict(ctx, annot) || isStructural(ctx, annot))
        return nullptr;
    int isAction = 0;
    pdf_obj* dest = pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link))
                        ? localDestination(ctx, annot, &isAction)
                        : nullptr;
    if (!dest) {
        pdf_obj* copy = copyObject(ctx, m, entry, 0);
        if (copy && !pdf_is_indirect(ctx, copy))
            copy = pdf_add_object_drop(ctx, m->dst, copy);
        return copy;
    }
    pdf_obj* remapped = remapDestination(ctx, m, dest);
    if (!remapped) {
        if (num > 0 && num < m->len)
            m->dstFromSrc[num] = -1;
        return nullptr;
    }
    const int copyNum = pdf_create_object(ctx, m->dst);
    if (num > 0 && num < m->len)
        m->dstFromSrc[num] = copyNum;
    pdf_obj* copy = copyWithDestination(ctx, m, annot, isAction, remapped, kLinkOwnKeys);
    fz_try(ctx)
    {
        pdf_update_object(ctx, m->dst, copyNum, copy);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, copy);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return pdf_new_indirect(ctx, m->dst, copyNum, 0);
}

// The top of the field hierarchy a widget belongs to, in the source: the object number of the
// field without /Parent (the widget's own when it has none); 0 for a broken hierarchy (a cycle,
// a direct parent).
int topFieldOf(fz_context* ctx, pdf_obj* widget)
{
    pdf_obj* node = widget;
    for (int depth = 0; depth < kMaxFieldDepth; ++depth) {
        pdf_obj* parent = pdf_dict_get(ctx, node, PDF_NAME(Parent));
        if (!parent)
            return pdf_to_num(ctx, node);
        if (!pdf_is_indirect(ctx, parent))
            return 0;
        node = parent;
    }
    return 0;
}

// The annotations of source page `page` (`count` of them) as the /Annots of its copy `copyNum`;
// per annotation k, for a widget, out[2k] is the source's top field (-1: the widget itself)
// and out[2k + 1] the widget's copy.
void copyPageAnnotations(fz_context* ctx, const CopyMap* m, pdf_obj* page, int copyNum, int count,
                         int* out)
{
    pdf_obj* annots = nullptr;
    fz_var(annots);
    fz_try(ctx)
    {
        pdf_obj* list = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        annots = pdf_new_array(ctx, m->dst, count);
        for (int k = 0; k < count; ++k) {
            pdf_obj* entry = pdf_array_get(ctx, list, k);
            pdf_obj* copy = copyAnnotation(ctx, m, entry);
            if (!copy)
                continue;
            pdf_array_push_drop(ctx, annots, copy);
            pdf_obj* annot = pdf_resolve_indirect(ctx, entry);
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget))) {
                const int top = topFieldOf(ctx, entry);
                // A hierarchy that goes round in circles is cut: the widget is its own field.
                if (top == 0)
                    pdf_dict_del(ctx, pdf_resolve_indirect(ctx, copy), PDF_NAME(Parent));
                out[2 * k] = (top == 0 || top == pdf_to_num(ctx, entry)) ? -1 : top;
                out[2 * k + 1] = pdf_to_num(ctx, copy);
            }
        }
        pdf_dict_put(ctx, borrowObject(ctx, m->dst, copyNum), PDF_NAME(Annots), annots);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, annots);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

struct OutlineLevel
{
    int first = 0;
    int last = 0;
    int items = 0;
    int visible = 0; // items shown, this level and below, when this level is shown
};

// Copies the chain of source outline items from `item` on (and their children) as items under
// `parent` in the target, keeping those that point at a copied page, go elsewhere (a web
// address), or hold kept items; the rest go. `visited` marks source items seen (cycles).
void copyOutlineLevel(fz_context* ctx, const CopyMap* m, pdf_obj* item, pdf_obj* parent,
                      char* visited, int depth, int* budget, OutlineLevel* out)
{
    fz_var(item);
    for (; item && --*budget >= 0; item = pdf_dict_get(ctx, item, PDF_NAME(Next))) {
        const int num = pdf_to_num(ctx, item);
        if (!pdf_is_indirect(ctx, item) || num <= 0 || num >= m->len || visited[num])
            break;
        visited[num] = 1;
        const int copyNum = pdf_create_object(ctx, m->dst);
        pdf_obj* ref = pdf_new_indirect(ctx, m->dst, copyNum, 0);
        pdf_obj* copy = nullptr;
        fz_var(copy);
        fz_try(ctx)
        {
            OutlineLevel kids;
            if (depth < kMaxOutlineDepth)
                copyOutlineLevel(ctx, m, pdf_dict_get(ctx, item, PDF_NAME(First)), ref, visited,
                                 depth + 1, budget, &kids);
            int isAction = 0;
            pdf_obj* dest = localDestination(ctx, item, &isAction);
            pdf_obj* remapped = dest ? remapDestination(ctx, m, dest) : nullptr;
            if (!dest || remapped || kids.items > 0) {
                // An item pointing outside the pages copied stays for its children, without
                // a destination.
                if (remapped)
                    copy = copyWithDestination(ctx, m, item, isAction, remapped, kOutlineOwnKeys);
                else
                    copy = copyDictWithout(ctx, m, item, dest ? kOutlineOwnKeys : kOutlineLinks);
                pdf_dict_put(ctx, copy, PDF_NAME(Parent), parent);
                const int open = pdf_dict_get_int(ctx, item, PDF_NAME(Count)) > 0;
                if (kids.items > 0) {
                    pdf_dict_put_drop(ctx, copy, PDF_NAME(First),
                                      pdf_new_indirect(ctx, m->dst, kids.first, 0));
                    pdf_dict_put_drop(ctx, copy, PDF_NAME(Last),
                                      pdf_new_indirect(ctx, m->dst, kids.last, 0));
                    pdf_dict_put_int(ctx, copy, PDF_NAME(Count),
                                     open ? kids.visible : -kids.visible);
                }
                if (out->last > 0) {
                    pdf_dict_put_drop(ctx, copy, PDF_NAME(Prev),
                                      pdf_new_indirect(ctx, m->dst, out->last, 0));
                    pdf_dict_put(ctx, borrowObject(ctx, m->dst, out->last), PDF_NAME(Next), ref);
                }
                pdf_update_object(ctx, m->dst, copyNum, copy);
                if (out->first == 0)
                    out->first = copyNum;
                out->last = copyNum;
                ++out->items;
                out->visible += 1 + (open ? kids.visible : 0);
            }
            // An item that goes stays a null object nothing refers to.
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, copy);
            pdf_drop_obj(ctx, ref);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    }
}

// Runs `body` (MuPDF calls and plain values only); a MuPDF error becomes a KFzError.
template <typename Body> void guarded(fz_context* ctx, const Body& body)
{
    fz_try(ctx)
    {
        body();
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

pdf_obj* catalogOf(fz_context* ctx, pdf_document* doc)
{
    return kfzCatalog(ctx, doc);
}

// The names of the top fields of `doc`'s form.
void readFieldNames(fz_context* ctx, pdf_document* doc, std::unordered_set<std::string>* names)
{
    pdf_obj* fields = nullptr;
    int count = 0;
    guarded(ctx, [&] {
        fields = pdf_dict_getp(ctx, catalogOf(ctx, doc), "AcroForm/Fields");
        count = pdf_array_len(ctx, fields);
    });
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        guarded(ctx, [&] {
            name = pdf_dict_get_text_string(ctx, pdf_array_get(ctx, fields, i), PDF_NAME(T));
        });
        if (name && *name)
            names->insert(name);
    }
}

// Adds the form resources `dr` of the source, by category, to `*merged` (made on first use); a
// name already there keeps what it had.
void mergeResources(fz_context* ctx, const CopyMap* m, pdf_obj* dr, pdf_obj** merged)
{
    const int categories = pdf_dict_len(ctx, dr);
    if (categories > 0 && !*merged)
        *merged = pdf_new_dict(ctx, m->dst, categories);
    for (int c = 0; c < categories; ++c) {
        pdf_obj* key = pdf_dict_get_key(ctx, dr, c);
        pdf_obj* entries = pdf_dict_get_val(ctx, dr, c);
        const int n = pdf_dict_len(ctx, entries);
        if (n == 0)
            continue;
        pdf_obj* category = pdf_dict_get(ctx, *merged, key);
        if (!category)
            category = pdf_dict_put_dict(ctx, *merged, key, n);
        for (int e = 0; e < n; ++e) {
            pdf_obj* name = pdf_dict_get_key(ctx, entries, e);
            if (pdf_dict_get(ctx, category, name))
                continue;
            pdf_obj* value = copyObject(ctx, m, pdf_dict_get_val(ctx, entries, e), 0);
            if (value)
                pdf_dict_put_drop(ctx, category, name, value);
        }
    }
}

} // namespace

KFzCatalogAdditions::~KFzCatalogAdditions()
{
    try {
        fz_context* ctx = KFzContext::get();
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, appearance);
    } catch (const KFzError&) {
    }
}

KFzPageCopier::KFzPageCopier(pdf_document* src, pdf_document* dst, pdf_obj* root,
                             std::vector<int> pages, const char* bytes, std::size_t size)
    : m_ctx(KFzContext::get()), m_src(src), m_dst(dst), m_root(root), m_pages(std::move(pages)),
      m_bytes(bytes), m_size(size),
      m_reader(std::make_unique<KFzRawPageReader>(m_ctx, src, bytes, size))
{
    int len = 0;
    guarded(m_ctx, [&] { len = pdf_xref_len(m_ctx, m_src); });
    m_dstFromSrc.assign(std::size_t(len), 0);
    m_isCopiedPage.assign(std::size_t(len), 0);
    m_copies.reserve(m_pages.size());
}

KFzPageCopier::~KFzPageCopier() = default;

void KFzPageCopier::copyPage(int index, int* num, fz_rect* box)
{
    static pdf_obj* const keys[] = {
        PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox),
        PDF_NAME(BleedBox), PDF_NAME(TrimBox),   PDF_NAME(ArtBox),   PDF_NAME(Rotate),
        PDF_NAME(UserUnit), PDF_NAME(Group),
    };
    const int srcNum = m_pages[std::size_t(index)];
    const CopyMap map = copyMapOf(m_src, m_dst, m_dstFromSrc, m_isCopiedPage, m_pages,
                                  m_reader.get(), m_bytes, m_size);
    fz_context* ctx = m_ctx;
    pdf_obj* page = nullptr;
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    int copyNum = 0;
    fz_rect bounds = fz_empty_rect;
    fz_var(page);
    fz_var(dict);
    fz_var(ref);
    fz_try(ctx)
    {
        dict = pdf_new_dict(ctx, m_dst, 12);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Page));
        if (srcNum > 0) {
            preload(&map, srcNum);
            page = pdf_load_object(ctx, m_src, srcNum);
            pdf_flatten_inheritable_page_items(ctx, page);
        } else {
            // A page the source cannot give draws as an empty US Letter page.
            pdf_dict_put_rect(ctx, dict, PDF_NAME(MediaBox), fz_make_rect(0, 0, 612, 792));
            pdf_dict_put_dict(ctx, dict, PDF_NAME(Resources), 0);
        }
        for (pdf_obj* key : keys) {
            pdf_obj* value = copyObject(ctx, &map, pdf_dict_get(ctx, page, key), 0);
            if (value)
                pdf_dict_put_drop(ctx, dict, key, value);
        }
        pdf_dict_put(ctx, dict, PDF_NAME(Parent), m_root);
        ref = pdf_add_object(ctx, m_dst, dict);
        copyNum = pdf_to_num(ctx, ref);
        fz_matrix ctm = fz_identity;
        pdf_page_obj_transform(ctx, dict, &bounds, &ctm);
        bounds = fz_transform_rect(bounds, ctm);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, dict);
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    // A page listed twice is copied twice; references to it go to the first copy.
    if (srcNum > 0 && std::size_t(srcNum) < m_dstFromSrc.size() &&
        m_dstFromSrc[std::size_t(srcNum)] <= 0) {
        m_dstFromSrc[std::size_t(srcNum)] = copyNum;
        m_isCopiedPage[std::size_t(srcNum)] = 1;
    }
    m_copies.push_back(copyNum);
    *num = copyNum;
    *box = bounds;
}

void KFzPageCopier::copyWhatPagesCarry(KFzCatalogAdditions* additions)
{
    // Pages not copied (a merge stopped part-way) and their annotations stay behind.
    fz_context* ctx = m_ctx;
    for (std::size_t i = m_copies.size(); i < m_pages.size(); ++i) {
        const int num = m_pages[i];
        if (num <= 0 || std::size_t(num) >= m_dstFromSrc.size() || m_isCopiedPage[std::size_t(num)])
            continue;
        m_dstFromSrc[std::size_t(num)] = -1;
        int* marks = m_dstFromSrc.data();
        const int len = int(m_dstFromSrc.size());
        guarded(ctx, [&] {
            pdf_obj* annots = pdf_dict_get(ctx, borrowObject(ctx, m_src, num), PDF_NAME(Annots));
            const int count = pdf_array_len(ctx, annots);
            for (int k = 0; k < count; ++k) {
                const int a = pdf_to_num(ctx, pdf_array_get(ctx, annots, k));
                if (a > 0 && a < len && marks[a] == 0)
                    marks[a] = -1;
            }
        });
    }
    copyAnnotations(additions);
    copyOutline(additions);
}

void KFzPageCopier::copyAnnotations(KFzCatalogAdditions* additions)
{
    fz_context* ctx = m_ctx;
    const CopyMap map = copyMapOf(m_src, m_dst, m_dstFromSrc, m_isCopiedPage, m_pages,
                                  m_reader.get(), m_bytes, m_size);
    // Per widget copied: the source's top field and the widget's copy.
    std::vector<int> widgets;
    for (std::size_t i = 0; i < m_copies.size(); ++i) {
        const int srcNum = m_pages[i];
        const int copyNum = m_copies[i];
        if (srcNum <= 0)
            continue;
        int count = 0;
        pdf_obj* page = nullptr;
        guarded(ctx, [&] {
            page = borrowObject(ctx, m_src, srcNum);
            count = pdf_array_len(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots)));
        });
        if (count == 0)
            continue;
        widgets.reserve(widgets.size() + 2 * std::size_t(count));
        std::vector<int> found(2 * std::size_t(count), 0);
        int* out = found.data();
        guarded(ctx, [&] { copyPageAnnotations(ctx, &map, page, copyNum, count, out); });
        for (int k = 0; k < count; ++k) {
            if (out[2 * k + 1] <= 0 || out[2 * k] == 0)
                continue;
            // A widget without a parent is its own field.
            const int top = out[2 * k] < 0 ? out[2 * k + 1] : m_dstFromSrc[std::size_t(out[2 * k])];
            if (top > 0)
                widgets.push_back(top);
        }
    }
    copyFields(widgets, additions);
}

void KFzPageCopier::copyFields(const std::vector<int>& tops, KFzCatalogAdditions* additions)
{
    if (tops.empty())
        return;
    fz_context* ctx = m_ctx;
    if (!additions->namesRead) {
        readFieldNames(ctx, m_dst, &additions->names);
        additions->namesRead = true;
    }
    const CopyMap map = copyMapOf(m_src, m_dst, m_dstFromSrc, m_isCopiedPage, m_pages,
                                  m_reader.get(), m_bytes, m_size);
    pdf_obj* form = nullptr;
    guarded(ctx, [&] { form = pdf_dict_get(ctx, catalogOf(ctx, m_src), PDF_NAME(AcroForm)); });
    std::unordered_set<int> seen;
    for (int root : tops) {
        if (!seen.insert(root).second)
            continue;
        pdf_obj* field = nullptr;
        const char* t = nullptr;
        guarded(ctx, [&] {
            field = borrowObject(ctx, m_dst, root);
            t = pdf_dict_get_text_string(ctx, field, PDF_NAME(T));
        });
        const std::string name = t ? t : "";
        if (!name.empty()) {
            // Two fields of one name are one field: a clash takes a new name, value kept.
            std::string unique = name;
            for (int n = 2; additions->names.count(unique) > 0; ++n)
                unique = name + "_" + std::to_string(n);
            const char* cname = unique.c_str();
            if (unique != name)
                guarded(ctx, [&] { pdf_dict_put_text_string(ctx, field, PDF_NAME(T), cname); });
            additions->names.insert(unique);
        }
        // The source's defaults go with its fields: the target's may differ.
        guarded(ctx, [&] {
            static pdf_obj* const inherited[] = {PDF_NAME(DA), PDF_NAME(Q)};
            for (pdf_obj* key : inherited) {
                pdf_obj* value = pdf_dict_get(ctx, form, key);
                if (value && !pdf_dict_get(ctx, field, key))
                    pdf_dict_put_drop(ctx, field, key, copyObject(ctx, &map, value, 0));
            }
        });
        additions->fields.push_back(root);
    }
    int sigFlags = 0;
    int needAppearances = 0;
    guarded(ctx, [&] {
        sigFlags = pdf_dict_get_int(ctx, form, PDF_NAME(SigFlags));
        needAppearances = pdf_to_bool(ctx, pdf_dict_gets(ctx, form, "NeedAppearances"));
        if (!additions->appearance) {
            pdf_obj* da = pdf_dict_get(ctx, form, PDF_NAME(DA));
            if (da)
                additions->appearance = copyObject(ctx, &map, da, 0);
        }
        mergeResources(ctx, &map, pdf_dict_get(ctx, form, PDF_NAME(DR)), &additions->resources);
    });
    additions->sigFlags |= sigFlags;
    additions->needAppearances = additions->needAppearances || needAppearances;

    int count = 0;
    pdf_obj* order = nullptr;
    guarded(ctx, [&] {
        order = pdf_dict_gets(ctx, form, "CO");
        count = pdf_array_len(ctx, order);
    });
    for (int i = 0; i < count; ++i) {
        int num = 0;
        guarded(ctx, [&] { num = pdf_to_num(ctx, pdf_array_get(ctx, order, i)); });
        if (num > 0 && std::size_t(num) < m_dstFromSrc.size() && m_dstFromSrc[std::size_t(num)] > 0)
            additions->calculation.push_back(m_dstFromSrc[std::size_t(num)]);
    }
}

void KFzPageCopier::copyOutline(KFzCatalogAdditions* additions)
{
    fz_context* ctx = m_ctx;
    pdf_obj* first = nullptr;
    guarded(ctx, [&] { first = pdf_dict_getp(ctx, catalogOf(ctx, m_src), "Outlines/First"); });
    if (!first || m_copies.empty())
        return;
    std::vector<char> visited(m_dstFromSrc.size(), 0);
    char* seen = visited.data();
    const CopyMap map = copyMapOf(m_src, m_dst, m_dstFromSrc, m_isCopiedPage, m_pages,
                                  m_reader.get(), m_bytes, m_size);
    int budget = kMaxOutlineItems;
    OutlineLevel level;
    guarded(ctx, [&] {
        if (additions->outlineRoot == 0)
            additions->outlineRoot = pdf_create_object(ctx, m_dst);
        pdf_obj* parent = pdf_new_indirect(ctx, m_dst, additions->outlineRoot, 0);
        fz_try(ctx)
        {
            copyOutlineLevel(ctx, &map, first, parent, seen, 0, &budget, &level);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, parent);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
        if (level.items == 0)
            return;
        if (additions->outlineLast > 0) {
            pdf_obj* last = pdf_load_object(ctx, m_dst, additions->outlineLast);
            pdf_dict_put_drop(ctx, last, PDF_NAME(Next),
                              pdf_new_indirect(ctx, m_dst, level.first, 0));
            pdf_drop_obj(ctx, last);
            pdf_obj* next = pdf_load_object(ctx, m_dst, level.first);
            pdf_dict_put_drop(ctx, next, PDF_NAME(Prev),
                              pdf_new_indirect(ctx, m_dst, additions->outlineLast, 0));
            pdf_drop_obj(ctx, next);
        }
    });
    if (level.items == 0)
        return;
    if (additions->outlineFirst == 0)
        additions->outlineFirst = level.first;
    additions->outlineLast = level.last;
    additions->outlineVisible += level.visible;
}

namespace {

// The target's /AcroForm with the new fields: a new dictionary, the old one left as it was.
void finishForm(fz_context* ctx, pdf_document* dst, const KFzCatalogAdditions* a)
{
    pdf_obj* catalog = catalogOf(ctx, dst);
    pdf_obj* old = pdf_dict_get(ctx, catalog, PDF_NAME(AcroForm));
    pdf_obj* form = pdf_is_dict(ctx, old) ? pdf_copy_dict(ctx, old) : pdf_new_dict(ctx, dst, 6);
    fz_try(ctx)
    {
        pdf_obj* oldFields = pdf_dict_get(ctx, old, PDF_NAME(Fields));
        const int n = pdf_array_len(ctx, oldFields);
        pdf_obj* fields =
            pdf_dict_put_array(ctx, form, PDF_NAME(Fields), n + int(a->fields.size()));
        for (int i = 0; i < n; ++i)
            pdf_array_push(ctx, fields, pdf_array_get(ctx, oldFields, i));
        for (int num : a->fields)
            pdf_array_push_drop(ctx, fields, pdf_new_indirect(ctx, dst, num, 0));
        if (a->needAppearances)
            pdf_dict_puts(ctx, form, "NeedAppearances", PDF_TRUE);
        const int sigFlags = pdf_dict_get_int(ctx, old, PDF_NAME(SigFlags)) | a->sigFlags;
        if (sigFlags)
            pdf_dict_put_int(ctx, form, PDF_NAME(SigFlags), sigFlags);
        if (a->appearance && !pdf_dict_get(ctx, old, PDF_NAME(DA)))
            pdf_dict_put(ctx, form, PDF_NAME(DA), a->appearance);
        if (a->resources) {
            // The target's resources win: its fields name them in their appearances.
            pdf_obj* oldDr = pdf_dict_get(ctx, old, PDF_NAME(DR));
            pdf_obj* dr = pdf_dict_put_dict(ctx, form, PDF_NAME(DR), 4);
            for (int pass = 0; pass < 2; ++pass) {
                pdf_obj* from = pass == 0 ? oldDr : a->resources;
                for (int c = 0; c < pdf_dict_len(ctx, from); ++c) {
                    pdf_obj* key = pdf_dict_get_key(ctx, from, c);
                    pdf_obj* entries = pdf_dict_get_val(ctx, from, c);
                    if (!pdf_is_dict(ctx, entries)) {
                        if (!pdf_dict_get(ctx, dr, key))
                            pdf_dict_put(ctx, dr, key, entries);
                        continue;
                    }
                    pdf_obj* merged = pdf_dict_get(ctx, dr, key);
                    if (!merged)
                        merged = pdf_dict_put_dict(ctx, dr, key, pdf_dict_len(ctx, entries));
                    for (int e = 0; e < pdf_dict_len(ctx, entries); ++e)
                        if (!pdf_dict_get(ctx, merged, pdf_dict_get_key(ctx, entries, e)))
                            pdf_dict_put(ctx, merged, pdf_dict_get_key(ctx, entries, e),
                                         pdf_dict_get_val(ctx, entries, e));
                }
            }
        }
        if (!a->calculation.empty()) {
            pdf_obj* oldOrder = pdf_dict_gets(ctx, old, "CO");
            const int m = pdf_array_len(ctx, oldOrder);
            pdf_obj* order = pdf_new_array(ctx, dst, m + int(a->calculation.size()));
            pdf_dict_puts_drop(ctx, form, "CO", order); // the form holds it
            for (int i = 0; i < m; ++i)
                pdf_array_push(ctx, order, pdf_array_get(ctx, oldOrder, i));
            for (int num : a->calculation)
                pdf_array_push_drop(ctx, order, pdf_new_indirect(ctx, dst, num, 0));
        }
        // An XFA form would be shown instead of the fields, and knows nothing of the new ones.
        pdf_dict_del(ctx, form, PDF_NAME(XFA));
        pdf_dict_put_drop(ctx, catalog, PDF_NAME(AcroForm), pdf_add_object(ctx, dst, form));
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, form);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

// The target's /Outlines with the new items after its own: a new root and new copies of its
// top-level items (the chain that gets a new end), the old ones left as they were. Their
// children are shared with the old items.
void finishOutline(fz_context* ctx, pdf_document* dst, const KFzCatalogAdditions* a)
{
    pdf_obj* catalog = catalogOf(ctx, dst);
    pdf_obj* old = pdf_dict_get(ctx, catalog, PDF_NAME(Outlines));
    const int rootNum = a->outlineRoot;
    pdf_obj* rootRef = pdf_new_indirect(ctx, dst, rootNum, 0);
    pdf_obj* root = nullptr;
    pdf_obj* copy = nullptr;
    fz_var(root);
    fz_var(copy);
    fz_try(ctx)
    {
        root = pdf_new_dict(ctx, dst, 4);
        pdf_dict_put(ctx, root, PDF_NAME(Type), PDF_NAME(Outlines));
        int first = 0;
        int last = 0;
        int visible = 0;
        int budget = kMaxOutlineItems;
        for (pdf_obj* item = pdf_dict_get(ctx, old, PDF_NAME(First));
             pdf_is_dict(ctx, item) && --budget >= 0;
             item = pdf_dict_get(ctx, item, PDF_NAME(Next))) {
            copy = pdf_copy_dict(ctx, item);
            pdf_dict_del(ctx, copy, PDF_NAME(Next));
            pdf_dict_put(ctx, copy, PDF_NAME(Parent), rootRef);
            if (last > 0)
                pdf_dict_put_drop(ctx, copy, PDF_NAME(Prev), pdf_new_indirect(ctx, dst, last, 0));
            pdf_obj* ref = pdf_add_object(ctx, dst, copy);
            const int num = pdf_to_num(ctx, ref);
            if (last > 0) {
                pdf_obj* prev = pdf_load_object(ctx, dst, last);
                pdf_dict_put(ctx, prev, PDF_NAME(Next), ref);
                pdf_drop_obj(ctx, prev);
            }
            pdf_drop_obj(ctx, ref);
            pdf_drop_obj(ctx, copy);
            copy = nullptr;
            if (first == 0)
                first = num;
            last = num;
            const int count = pdf_dict_get_int(ctx, item, PDF_NAME(Count));
            visible += 1 + (count > 0 ? count : 0);
            if (pdf_to_num(ctx, item) == pdf_to_num(ctx, pdf_dict_get(ctx, old, PDF_NAME(Last))))
                break;
        }
        if (last > 0) {
            pdf_obj* prev = pdf_load_object(ctx, dst, last);
            pdf_dict_put_drop(ctx, prev, PDF_NAME(Next),
                              pdf_new_indirect(ctx, dst, a->outlineFirst, 0));
            pdf_drop_obj(ctx, prev);
            pdf_obj* next = pdf_load_object(ctx, dst, a->outlineFirst);
            pdf_dict_put_drop(ctx, next, PDF_NAME(Prev), pdf_new_indirect(ctx, dst, last, 0));
            pdf_drop_obj(ctx, next);
        }
        pdf_dict_put_drop(ctx, root, PDF_NAME(First),
                          pdf_new_indirect(ctx, dst, first > 0 ? first : a->outlineFirst, 0));
        pdf_dict_put_drop(ctx, root, PDF_NAME(Last), pdf_new_indirect(ctx, dst, a->outlineLast, 0));
        pdf_dict_put_int(ctx, root, PDF_NAME(Count), visible + a->outlineVisible);
        pdf_update_object(ctx, dst, rootNum, root);
        pdf_dict_put(ctx, catalog, PDF_NAME(Outlines), rootRef);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, copy);
        pdf_drop_obj(ctx, root);
        pdf_drop_obj(ctx, rootRef);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

} // namespace

void KFzPageCopier::finishCatalog(pdf_document* dst, KFzCatalogAdditions* additions)
{
    fz_context* ctx = KFzContext::get();
    if (!additions->fields.empty())
        guarded(ctx, [&] { finishForm(ctx, dst, additions); });
    if (additions->outlineFirst > 0)
        guarded(ctx, [&] { finishOutline(ctx, dst, additions); });
}
