// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzpagewalk_p.h"

#include "kfzrawpage_p.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <unordered_set>
#include <utility>

pdf_obj* kfzCatalog(fz_context* ctx, pdf_document* doc)
{
    return pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
}

pdf_obj* kfzPageTreeRoot(fz_context* ctx, pdf_document* doc)
{
    return pdf_dict_get(ctx, kfzCatalog(ctx, doc), PDF_NAME(Pages));
}

namespace {

// What the walk needs of a node and of a kid, each read under its own fz_try: nothing here
// may throw through the C++ frames of the walk.
int kidsOf(fz_context* ctx, pdf_obj* node, pdf_obj** kids)
{
    int len = 0;
    fz_var(len);
    *kids = nullptr;
    fz_try(ctx)
    {
        *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        len = pdf_array_len(ctx, *kids);
    }
    fz_catch(ctx)
    {
        len = 0;
    }
    return len;
}

// The kid at `i`; true when it is a /Pages node (MuPDF's test), with its /Count in `share`.
bool readKid(fz_context* ctx, pdf_obj* kids, int i, pdf_obj** kid, std::int64_t* share)
{
    int pages = 0;
    fz_var(pages);
    *kid = nullptr;
    *share = 1;
    fz_try(ctx)
    {
        *kid = pdf_array_get(ctx, kids, i);
        pdf_obj* type = pdf_dict_get(ctx, *kid, PDF_NAME(Type));
        if (type)
            pages = pdf_name_eq(ctx, type, PDF_NAME(Pages));
        else
            pages = pdf_dict_get(ctx, *kid, PDF_NAME(Kids)) &&
                    !pdf_dict_get(ctx, *kid, PDF_NAME(MediaBox));
        if (pages)
            *share = pdf_dict_get_int(ctx, *kid, PDF_NAME(Count)); // an int, as MuPDF reads it
    }
    fz_catch(ctx)
    {
        pages = 0;
        *share = 1;
    }
    return pages != 0;
}

// A node's /Count; -1 when it cannot be read.
std::int64_t countOf(fz_context* ctx, pdf_obj* node)
{
    std::int64_t count = -1;
    fz_var(count);
    fz_try(ctx)
    {
        pdf_obj* value = pdf_dict_get(ctx, node, PDF_NAME(Count));
        count = pdf_is_int(ctx, value) ? pdf_to_int64(ctx, value) : -1;
    }
    fz_catch(ctx)
    {
        count = -1;
    }
    return count;
}

pdf_obj* resolved(fz_context* ctx, pdf_obj* obj)
{
    pdf_obj* r = nullptr;
    fz_var(r);
    fz_try(ctx)
    {
        r = pdf_resolve_indirect(ctx, obj);
    }
    fz_catch(ctx)
    {
        r = nullptr;
    }
    return r;
}

// Puts a direct dictionary at kids[i] into an object of its own: 1 when it did, 0 when the kid
// is no direct dictionary, -1 when MuPDF failed.
int makeKidIndirect(fz_context* ctx, pdf_document* doc, pdf_obj* kids, int i)
{
    int made = 0;
    fz_var(made);
    fz_try(ctx)
    {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (pdf_is_dict(ctx, kid) && !pdf_is_indirect(ctx, kid)) {
            // The array holds the dictionary until the reference replaces it.
            pdf_array_put_drop(ctx, kids, i, pdf_add_object(ctx, doc, kid));
            made = 1;
        }
    }
    fz_catch(ctx)
    {
        made = -1;
    }
    return made;
}

class Walk
{
public:
    Walk(fz_context* ctx, int count, std::int64_t budget)
        : m_ctx(ctx), m_pages(std::size_t(count), nullptr), m_budget(budget)
    {
    }

    // Finds, below `node`, the pages at the local indexes `wanted` (ascending); page `local`
    // here is page `base + local` of the document.
    void descend(pdf_obj* node, std::int64_t base, const std::vector<std::int64_t>& wanted)
    {
        pdf_obj* self = resolved(m_ctx, node);
        if (wanted.empty() || !self || !spend() || m_path.size() >= kMaxDepth ||
            std::find(m_path.begin(), m_path.end(), self) != m_path.end())
            return; // a cycle (MuPDF gives up on these pages too), or deeper than any sound tree
        m_path.push_back(self);
        pdf_obj* kids = nullptr;
        const int len = kidsOf(m_ctx, self, &kids);
        if (leavesOnly(self, kids, len, base, wanted)) {
            m_path.pop_back();
            return;
        }
        // MuPDF counts down through the kids: a /Pages kid takes as many pages as its /Count
        // says, anything else takes one. A page not yet placed never lies before `offset`,
        // and the kid that takes it decides it for good, found or not.
        std::size_t next = 0;
        std::int64_t offset = 0;
        for (int i = 0; i < len && next < wanted.size() && spend(); ++i) {
            pdf_obj* kid = nullptr;
            std::int64_t share = 1;
            if (readKid(m_ctx, kids, i, &kid, &share)) {
                std::vector<std::int64_t> below;
                while (next < wanted.size() && wanted[next] - offset < share)
                    below.push_back(wanted[next++] - offset);
                descend(kid, base + offset, below);
            } else if (wanted[next] == offset) {
                m_pages[std::size_t(base + wanted[next])] = kid; // null stays "not found"
                ++next;
            }
            offset += share;
        }
        m_path.pop_back();
    }

    std::vector<pdf_obj*> take() { return std::move(m_pages); }

private:
    // A node that counts as many pages as it has kids, where every kid looked at is a page,
    // holds one page per kid: the wanted ones are found without reading the others (a node
    // with an empty /Pages kid and a two-page one could make this pick another page, the same
    // one in a file and in the document it was written from). False (nothing placed) for any
    // other node.
    bool leavesOnly(pdf_obj* node, pdf_obj* kids, int len, std::int64_t base,
                    const std::vector<std::int64_t>& wanted)
    {
        // Only for a few pages of many (the check's sample): a walk for every page reads
        // every kid anyway, by MuPDF's rule.
        if (len <= 1 || std::int64_t(wanted.size()) * 4 > std::int64_t(len) ||
            countOf(m_ctx, node) != len || wanted.back() >= len)
            return false;
        std::vector<pdf_obj*> found;
        found.reserve(wanted.size());
        for (std::int64_t w : wanted) {
            pdf_obj* kid = nullptr;
            std::int64_t share = 1;
            if (!spend() || readKid(m_ctx, kids, int(w), &kid, &share) || !kid)
                return false;
            found.push_back(kid);
        }
        for (std::size_t i = 0; i < wanted.size(); ++i)
            m_pages[std::size_t(base + wanted[i])] = found[i];
        return true;
    }

    // Sound trees are a few levels deep; this walk recurses, MuPDF's does not.
    static constexpr std::size_t kMaxDepth = kfzMaxPageTreeDepth;

    bool spend() { return --m_budget >= 0; }

    fz_context* m_ctx;
    std::vector<pdf_obj*> m_pages;
    std::vector<pdf_obj*> m_path; // resolved nodes from the root down
    std::int64_t m_budget;
};

// The root of the page tree (null when there is none) and the number of objects.
pdf_obj* pageTreeRoot(fz_context* ctx, pdf_document* doc, int* objects)
{
    pdf_obj* root = nullptr;
    fz_var(root);
    *objects = 0;
    fz_try(ctx)
    {
        *objects = pdf_xref_len(ctx, doc);
        root = kfzPageTreeRoot(ctx, doc);
    }
    fz_catch(ctx)
    {
        root = nullptr;
    }
    return root;
}

std::vector<pdf_obj*> walk(fz_context* ctx, pdf_document* doc, int count,
                           const std::vector<std::int64_t>& wanted)
{
    int objects = 0;
    pdf_obj* root = pageTreeRoot(ctx, doc, &objects);
    // Far more than a sound tree needs (a node and a kid per page, and then some), and a bound
    // on a tree made to make a walk explode.
    const std::int64_t budget = 64 * (std::int64_t(count) + objects) + 100000;
    Walk w(ctx, count, budget);
    if (root)
        w.descend(root, 0, wanted);
    return w.take();
}

} // namespace

std::vector<pdf_obj*> kfzWalkPageTree(fz_context* ctx, pdf_document* doc, int count)
{
    count = std::max(count, 0);
    std::vector<std::int64_t> wanted;
    wanted.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        wanted.push_back(i);
    return walk(ctx, doc, count, wanted);
}

pdf_obj* kfzWalkToPage(fz_context* ctx, pdf_document* doc, int count, int index)
{
    if (index < 0 || index >= count)
        return nullptr;
    return walk(ctx, doc, count, {index})[std::size_t(index)];
}

std::vector<pdf_obj*> kfzWalkToPages(fz_context* ctx, pdf_document* doc, int count,
                                     const std::vector<int>& indexes)
{
    count = std::max(count, 0);
    std::vector<std::int64_t> wanted;
    wanted.reserve(indexes.size());
    for (int i : indexes)
        if (i >= 0 && i < count)
            wanted.push_back(i);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    return walk(ctx, doc, count, wanted);
}

KFzRawPageReader::KFzRawPageReader(fz_context* ctx, pdf_document* doc, const char* bytes,
                                   std::size_t size)
    : m_ctx(ctx), m_doc(doc), m_bytes(bytes), m_size(size), m_off(doc->crypt != nullptr)
{
}

KFzRawPageReader::~KFzRawPageReader()
{
    for (auto& s : m_streams)
        fz_drop_buffer(m_ctx, s.second.buffer);
}

const KFzRawPageReader::Stream* KFzRawPageReader::stream(int num)
{
    auto it = m_streams.find(num);
    if (it != m_streams.end())
        return it->second.buffer ? &it->second : nullptr;
    if (m_streams.size() >= kKeptStreams) {
        for (auto& s : m_streams)
            fz_drop_buffer(m_ctx, s.second.buffer);
        m_streams.clear();
    }
    fz_context* ctx = m_ctx;
    pdf_document* doc = m_doc;
    fz_buffer* buffer = nullptr;
    pdf_obj* dict = nullptr;
    int count = -1;
    int first = -1;
    int objects = 0;
    fz_var(buffer);
    fz_var(dict);
    fz_var(count);
    fz_var(first);
    fz_try(ctx)
    {
        objects = pdf_xref_len(ctx, doc);
        dict = pdf_load_object(ctx, doc, num);
        count = pdf_dict_get_int(ctx, dict, PDF_NAME(N));
        first = pdf_dict_get_int(ctx, dict, PDF_NAME(First));
        buffer = pdf_load_stream_number(ctx, doc, num);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, buffer);
        buffer = nullptr;
    }
    Stream s;
    if (buffer && count >= 0 && first >= 0) {
        unsigned char* data = nullptr;
        s.size = fz_buffer_storage(ctx, buffer, &data);
        s.data = reinterpret_cast<const char*>(data);
        s.first = std::size_t(first);
        if (kfzReadObjectStreamHeader(s.data, s.size, count, objects, &s.offsets))
            s.buffer = buffer;
    }
    if (!s.buffer)
        fz_drop_buffer(ctx, buffer);
    Stream& kept = m_streams.emplace(num, std::move(s)).first->second;
    return kept.buffer ? &kept : nullptr;
}

bool KFzRawPageReader::unloaded(int num)
{
    if (m_off || num <= 0)
        return false;
    int yes = 0;
    fz_var(yes);
    fz_try(m_ctx)
    {
        if (num < pdf_xref_len(m_ctx, m_doc)) {
            pdf_xref_entry* entry = pdf_get_xref_entry(m_ctx, m_doc, num);
            yes = entry && !entry->obj && !entry->stm_buf &&
                  (entry->type == 'n' || entry->type == 'o');
        }
    }
    fz_catch(m_ctx)
    {
        yes = 0;
    }
    return yes != 0;
}

KFzRawPageReader::Place KFzRawPageReader::locate(int num, pdf_obj* kids, int index)
{
    fz_context* ctx = m_ctx;
    pdf_document* doc = m_doc;
    Place p;
    p.num = num;
    fz_var(p);
    fz_try(ctx)
    {
        if (kids) {
            pdf_obj* kid = pdf_array_get(ctx, kids, index);
            p.num = pdf_is_indirect(ctx, kid) ? pdf_to_num(ctx, kid) : 0;
        }
        if (p.num > 0 && p.num < pdf_xref_len(ctx, doc)) {
            // Only what MuPDF has not loaded: then nothing in memory differs from the file.
            pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, p.num);
            if (entry && !entry->obj && !entry->stm_buf) {
                if (entry->type == 'n' && m_bytes) {
                    p.where = Place::File;
                    p.gen = entry->gen;
                    p.offset = entry->ofs;
                } else if (entry->type == 'o') {
                    p.where = Place::Stream;
                    p.offset = entry->ofs; // the object stream's number
                }
            }
        }
    }
    fz_catch(ctx)
    {
        p.where = Place::None;
    }
    return p;
}

bool KFzRawPageReader::read(int* num, int* gen, KFzRawPage* page, pdf_obj* kids, int index)
{
    if (m_off)
        return false;
    const Place p = locate(*num, kids, index);
    const int where = p.where;
    const int n = p.num;
    const int g = p.gen;
    const std::int64_t offset = p.offset;
    *num = n;
    if (where == Place::File) {
        if (offset < 0 || !kfzReadRawPage(m_bytes, m_size, std::size_t(offset), n, g, page))
            return false;
        *gen = g;
        return true;
    }
    if (where != Place::Stream || offset <= 0 || offset > 0x7fffffff)
        return false;
    const Stream* s = stream(int(offset));
    if (!s)
        return false;
    const auto it = s->offsets.find(n);
    if (it == s->offsets.end() ||
        !kfzReadRawStoredPage(s->data, s->size, s->first + it->second, page))
        return false;
    *gen = 0; // objects in object streams have generation 0
    return true;
}

void KFzRawPageReader::preload(pdf_obj* kids, int index)
{
    if (m_off || m_doc->crypt)
        return;
    preloadAt(locate(0, kids, index), false);
}

void KFzRawPageReader::preloadObject(int num)
{
    if (m_off || m_doc->crypt || num <= 0)
        return;
    preloadAt(locate(num, nullptr, 0), true);
}

void KFzRawPageReader::preloadAt(const Place& p, bool arrays)
{
    fz_context* ctx = m_ctx;
    pdf_document* doc = m_doc;
    const int n = p.num;
    const std::int64_t offset = p.offset;
    pdf_obj* obj = nullptr;
    if (p.where == Place::File && offset > 0) {
        obj = kfzParsePlainObject(ctx, doc, m_bytes, m_size, std::size_t(offset), n, p.gen, false);
    } else if (p.where == Place::Stream && offset > 0 && offset <= 0x7fffffff) {
        const Stream* s = stream(int(offset));
        const auto it = s ? s->offsets.find(n) : decltype(s->offsets.end())();
        if (s && it != s->offsets.end())
            obj =
                kfzParsePlainObject(ctx, doc, s->data, s->size, s->first + it->second, n, 0, true);
    }
    if (!obj)
        return;
    fz_var(obj);
    fz_try(ctx)
    {
        const bool taken = pdf_is_dict(ctx, obj) || (arrays && pdf_is_array(ctx, obj));
        pdf_xref_entry* entry = taken ? pdf_get_xref_entry(ctx, doc, n) : nullptr;
        if (entry && !entry->obj && !entry->stm_buf) {
            // What pdf_cache_object does with what it parsed.
            pdf_set_obj_parent(ctx, obj, n);
            entry->obj = obj;
            obj = nullptr;
        }
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx) {}
}

namespace {

enum ScannedKind { kScannedBad, kScannedNode, kScannedPage };

// What a page takes from the nodes above it (the entries pdf_page_obj_transform looks up), as
// the nearest node that has each entry holds it.
struct Inherited
{
    unsigned has = 0; // KFzRawPage::Entry bits
    fz_rect media = fz_empty_rect;
    fz_rect crop = fz_empty_rect;
    int rotate = 0;
};

// What the scan reads of one object of the tree.
struct Scanned
{
    int num;            // 0 for a direct object (only the root may be one)
    pdf_obj* kids;      // a node's /Kids, resolved and kept (the caller drops it)
    int len;            // its length
    std::int64_t count; // the node's /Count
    int parent;         // a node's /Parent object number; 0 for none, -1 for a direct one
    Inherited own;      // a node's own entries
    int gen;            // a page's generation
    fz_rect box;        // a page's box, rotated
};

// The entries of node `obj` that its pages inherit.
void readInheritable(fz_context* ctx, pdf_obj* obj, Inherited* out)
{
    out->has = 0;
    if (pdf_obj* v = pdf_dict_get(ctx, obj, PDF_NAME(MediaBox))) {
        out->has |= KFzRawPage::MediaBox;
        out->media = pdf_to_rect(ctx, v);
    }
    if (pdf_obj* v = pdf_dict_get(ctx, obj, PDF_NAME(CropBox))) {
        out->has |= KFzRawPage::CropBox;
        out->crop = pdf_to_rect(ctx, v);
    }
    if (pdf_obj* v = pdf_dict_get(ctx, obj, PDF_NAME(Rotate))) {
        out->has |= KFzRawPage::Rotate;
        out->rotate = pdf_to_int(ctx, v);
    }
}

// Reads `ref` (`kids[index]` when `kids` is given, else the root) as a node or a page of a sound
// tree; kScannedBad for anything else and for a MuPDF error. Plain values only, as in the walk.
int scanObject(fz_context* ctx, pdf_document* doc, pdf_obj* kids, int index, pdf_obj* ref,
               Scanned* out)
{
    int kind = kScannedBad;
    fz_var(kind);
    out->num = 0;
    out->kids = nullptr;
    fz_try(ctx)
    {
        pdf_obj* item = kids ? pdf_array_get(ctx, kids, index) : ref;
        pdf_obj* obj = item;
        if (pdf_is_indirect(ctx, item)) {
            out->num = pdf_to_num(ctx, item);
            // Throws where pdf_resolve_indirect would warn and go on; the document's object
            // cache keeps what it loads.
            obj = pdf_load_object(ctx, doc, out->num);
            pdf_drop_obj(ctx, obj);
        } else if (kids) {
            obj = nullptr; // a kid written in place: not for this scan
        }
        pdf_obj* type = pdf_is_dict(ctx, obj) ? pdf_dict_get(ctx, obj, PDF_NAME(Type)) : nullptr;
        if (pdf_name_eq(ctx, type, PDF_NAME(Pages))) {
            pdf_obj* count = pdf_dict_get(ctx, obj, PDF_NAME(Count));
            pdf_obj* array = pdf_dict_get(ctx, obj, PDF_NAME(Kids));
            if (pdf_is_indirect(ctx, array)) {
                array = pdf_load_object(ctx, doc, pdf_to_num(ctx, array));
                pdf_drop_obj(ctx, array);
            }
            if (pdf_is_array(ctx, array) && pdf_is_int(ctx, count)) {
                pdf_obj* parent = pdf_dict_get(ctx, obj, PDF_NAME(Parent));
                out->parent = !parent                        ? 0
                              : pdf_is_indirect(ctx, parent) ? pdf_to_num(ctx, parent)
                                                             : -1;
                readInheritable(ctx, obj, &out->own);
                out->len = pdf_array_len(ctx, array);
                out->count = pdf_to_int64(ctx, count);
                out->kids = pdf_keep_obj(ctx, array);
                kind = kScannedNode;
            }
        } else if (pdf_name_eq(ctx, type, PDF_NAME(Page)) && out->num > 0) {
            // Objects inside object streams have generation 0; the entry's field is their
            // index there.
            pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, out->num);
            out->gen = (entry && entry->type != 'o') ? entry->gen : 0;
            fz_rect box;
            fz_matrix ctm;
            pdf_page_obj_transform(ctx, obj, &box, &ctm);
            out->box = fz_transform_rect(box, ctm);
            kind = kScannedPage;
        }
    }
    fz_catch(ctx)
    {
        kind = kScannedBad;
    }
    if (kind != kScannedNode && out->kids) {
        pdf_drop_obj(ctx, out->kids);
        out->kids = nullptr;
    }
    return kind;
}

// pdf_to_rect of an array of these four numbers.
fz_rect rectOf(const float* v)
{
    return fz_make_rect(fz_min(v[0], v[2]), fz_min(v[1], v[3]), fz_max(v[0], v[2]),
                        fz_max(v[1], v[3]));
}

// The box of a page read from its bytes, worked out with MuPDF's own steps
// (pdf_page_obj_transform, then fz_transform_rect with its matrix), so that it is the same.
fz_rect rawPageBox(const KFzRawPage& page, const Inherited& above)
{
    const auto pick = [&](unsigned entry, const float* own, const fz_rect& inherited) {
        if (page.has & entry)
            return rectOf(own);
        return (above.has & entry) ? inherited : fz_empty_rect;
    };
    fz_rect media = pick(KFzRawPage::MediaBox, page.mediaBox, above.media);
    if (fz_is_empty_rect(media))
        media = fz_make_rect(0, 0, 612, 792);
    const fz_rect crop = pick(KFzRawPage::CropBox, page.cropBox, above.crop);
    if (!fz_is_empty_rect(crop))
        media = fz_intersect_rect(media, crop);
    fz_rect box = fz_make_rect(fz_min(media.x0, media.x1), fz_min(media.y0, media.y1),
                               fz_max(media.x0, media.x1), fz_max(media.y0, media.y1));
    if (box.x1 - box.x0 < 1 || box.y1 - box.y0 < 1)
        box = fz_unit_rect;
    int rotate = (page.has & KFzRawPage::Rotate)    ? page.rotate
                 : (above.has & KFzRawPage::Rotate) ? above.rotate
                                                    : 0;
    // A quarter turn, the nearest one.
    if (rotate < 0)
        rotate = 360 - ((-rotate) % 360);
    if (rotate >= 360)
        rotate = rotate % 360;
    rotate = 90 * ((rotate + 45) / 90);
    if (rotate >= 360)
        rotate = 0;
    fz_matrix ctm = fz_pre_rotate(fz_scale(page.userUnit, -page.userUnit), float(-rotate));
    const fz_rect turned = fz_transform_rect(box, ctm);
    ctm = fz_concat(ctm, fz_translate(-turned.x0, -turned.y0));
    return fz_transform_rect(box, ctm);
}

bool repairedNow(fz_context* ctx, pdf_document* doc)
{
    int repaired = 1;
    fz_var(repaired);
    fz_try(ctx)
    {
        repaired = pdf_was_repaired(ctx, doc);
    }
    fz_catch(ctx)
    {
        repaired = 1;
    }
    return repaired != 0;
}

// A node being read: its kept /Kids, the next kid, where its pages begin in the scan, and
// whether its pages' /Parent chain is the path the scan came down (then what they inherit is
// what the path holds).
struct ScanFrame
{
    pdf_obj* kids;
    int len;
    int next;
    std::int64_t count;
    std::size_t first;
    int num;
    bool chained;
    Inherited inherited;
};

class ScanStack
{
public:
    explicit ScanStack(fz_context* ctx) : m_ctx(ctx) {}
    ~ScanStack()
    {
        for (const ScanFrame& f : m_frames)
            pdf_drop_obj(m_ctx, f.kids);
    }
    ScanStack(const ScanStack&) = delete;
    ScanStack& operator=(const ScanStack&) = delete;

    std::vector<ScanFrame> m_frames;

private:
    fz_context* m_ctx;
};

// MuPDF looks an inherited entry up through at most about a hundred parents, then throws: pages
// deeper than this are read by MuPDF itself.
constexpr std::size_t kRawDepth = 90;

Inherited inheritedBelow(const Inherited& above, const Inherited& own)
{
    Inherited r = above;
    r.has |= own.has;
    if (own.has & KFzRawPage::MediaBox)
        r.media = own.media;
    if (own.has & KFzRawPage::CropBox)
        r.crop = own.crop;
    if (own.has & KFzRawPage::Rotate)
        r.rotate = own.rotate;
    return r;
}

bool scanTree(fz_context* ctx, pdf_document* doc, pdf_obj* root, int objects, int count,
              const char* bytes, std::size_t size, KFzPageScan* out)
{
    KFzRawPageReader reader(ctx, doc, bytes, size);
    std::vector<bool> seen(std::size_t(objects), false);
    ScanStack stack(ctx);
    Scanned s;
    if (scanObject(ctx, doc, nullptr, 0, root, &s) != kScannedNode)
        return false;
    stack.m_frames.push_back(
        {s.kids, s.len, 0, s.count, 0, s.num, s.num > 0 && s.parent == 0, s.own});
    if (s.num > 0 && s.num < objects)
        seen[std::size_t(s.num)] = true;
    while (!stack.m_frames.empty()) {
        ScanFrame& f = stack.m_frames.back();
        if (f.next == f.len) {
            // /Count must say what is below, or MuPDF's walk by /Count finds other pages.
            if (f.count != std::int64_t(out->nums.size() - f.first))
                return false;
            pdf_drop_obj(ctx, f.kids);
            stack.m_frames.pop_back();
            continue;
        }
        int kind = kScannedBad;
        KFzRawPage raw;
        int rawParent = 0;
        if (f.chained && stack.m_frames.size() < kRawDepth &&
            reader.read(&s.num, &s.gen, &raw, f.kids, f.next) && raw.parent == f.num) {
            s.kids = nullptr;
            s.box = rawPageBox(raw, f.inherited);
            kind = kScannedPage;
            rawParent = raw.parent;
            ++f.next;
        } else {
            reader.preload(f.kids, f.next);
            kind = scanObject(ctx, doc, f.kids, f.next++, nullptr, &s);
        }
        // A repair rebuilds the object table: what was read before may no longer hold.
        if (kind == kScannedBad || s.num <= 0 || s.num >= objects || seen[std::size_t(s.num)] ||
            repairedNow(ctx, doc)) {
            pdf_drop_obj(ctx, s.kids);
            return false;
        }
        seen[std::size_t(s.num)] = true;
        if (kind == kScannedPage) {
            if (int(out->nums.size()) >= count)
                return false;
            out->nums.push_back(s.num);
            out->gens.push_back(s.gen);
            out->boxes.push_back(s.box);
            out->rawParents.push_back(rawParent);
        } else {
            // The depth MuPDF's recursive loader and writer can take (see kfzPageTreeIsShallow).
            if (stack.m_frames.size() + 1 >= std::size_t(kfzMaxPageTreeDepth)) {
                pdf_drop_obj(ctx, s.kids);
                return false;
            }
            const bool chained = f.chained && s.parent == f.num;
            const Inherited below = inheritedBelow(f.inherited, s.own);
            stack.m_frames.push_back(
                {s.kids, s.len, 0, s.count, out->nums.size(), s.num, chained, below});
        }
    }
    return int(out->nums.size()) == count;
}

} // namespace

bool kfzScanSoundPageTree(fz_context* ctx, pdf_document* doc, int count, const char* bytes,
                          std::size_t size, KFzPageScan* out)
{
    *out = KFzPageScan();
    int objects = 0;
    pdf_obj* root = pageTreeRoot(ctx, doc, &objects);
    if (!root || count < 0 || repairedNow(ctx, doc))
        return false;
    bool sound = false;
    try {
        out->nums.reserve(std::size_t(count));
        out->gens.reserve(std::size_t(count));
        out->boxes.reserve(std::size_t(count));
        out->rawParents.reserve(std::size_t(count));
        sound =
            scanTree(ctx, doc, root, objects, count, bytes, size, out) && !repairedNow(ctx, doc);
    } catch (const std::bad_alloc&) {
        sound = false;
    }
    if (!sound)
        *out = KFzPageScan();
    return sound;
}

bool kfzPageTreeIsShallow(fz_context* ctx, pdf_document* doc)
{
    int objects = 0;
    pdf_obj* root = pageTreeRoot(ctx, doc, &objects);
    if (!root || objects <= kfzMaxPageTreeDepth)
        return true; // no tree, or too few objects for a deep one
    // Depth first, without recursion; each node once.
    std::int64_t budget = 64 * std::int64_t(objects) + 100000;
    std::unordered_set<pdf_obj*> seen;
    std::vector<std::pair<pdf_obj*, int>> stack{{resolved(ctx, root), 1}};
    while (!stack.empty() && --budget >= 0) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (!node || !seen.insert(node).second)
            continue;
        if (depth >= kfzMaxPageTreeDepth)
            return false;
        pdf_obj* kids = nullptr;
        const int len = kidsOf(ctx, node, &kids);
        for (int i = 0; i < len && --budget >= 0; ++i) {
            pdf_obj* kid = nullptr;
            std::int64_t share = 1;
            if (readKid(ctx, kids, i, &kid, &share))
                stack.push_back({resolved(ctx, kid), depth + 1});
        }
    }
    return budget >= 0;
}

int kfzMakeDirectKidsIndirect(fz_context* ctx, pdf_document* doc)
{
    int objects = 0;
    pdf_obj* root = pageTreeRoot(ctx, doc, &objects);
    if (!root)
        return 0;
    int made = 0;
    std::int64_t budget = 64 * std::int64_t(objects) + 100000;
    std::unordered_set<pdf_obj*> seen;
    std::vector<std::pair<pdf_obj*, int>> stack{{resolved(ctx, root), 1}};
    while (!stack.empty() && --budget >= 0) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (!node || depth >= kfzMaxPageTreeDepth || !seen.insert(node).second)
            continue;
        pdf_obj* kids = nullptr;
        const int len = kidsOf(ctx, node, &kids);
        for (int i = 0; i < len && --budget >= 0; ++i) {
            const int done = makeKidIndirect(ctx, doc, kids, i);
            if (done < 0)
                return -1;
            made += done;
            pdf_obj* kid = nullptr;
            std::int64_t share = 1;
            if (readKid(ctx, kids, i, &kid, &share))
                stack.push_back({resolved(ctx, kid), depth + 1});
        }
    }
    return made;
}
