// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzpagewalk_p.h"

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

namespace {

enum ScannedKind { kScannedBad, kScannedNode, kScannedPage };

// What the scan reads of one object of the tree.
struct Scanned
{
    int num;            // 0 for a direct object (only the root may be one)
    pdf_obj* kids;      // a node's /Kids, resolved and kept (the caller drops it)
    int len;            // its length
    std::int64_t count; // the node's /Count
    int gen;            // a page's generation
    fz_rect box;        // a page's box, rotated
};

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

// A node being read: its kept /Kids, the next kid, and where its pages begin in the scan.
struct ScanFrame
{
    pdf_obj* kids;
    int len;
    int next;
    std::int64_t count;
    std::size_t first;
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

bool scanTree(fz_context* ctx, pdf_document* doc, pdf_obj* root, int objects, int count,
              KFzPageScan* out)
{
    std::vector<bool> seen(std::size_t(objects), false);
    ScanStack stack(ctx);
    Scanned s;
    if (scanObject(ctx, doc, nullptr, 0, root, &s) != kScannedNode)
        return false;
    stack.m_frames.push_back({s.kids, s.len, 0, s.count, 0});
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
        const int kind = scanObject(ctx, doc, f.kids, f.next++, nullptr, &s);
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
        } else {
            // The depth MuPDF's recursive loader and writer can take (see kfzPageTreeIsShallow).
            if (stack.m_frames.size() + 1 >= std::size_t(kfzMaxPageTreeDepth)) {
                pdf_drop_obj(ctx, s.kids);
                return false;
            }
            stack.m_frames.push_back({s.kids, s.len, 0, s.count, out->nums.size()});
        }
    }
    return int(out->nums.size()) == count;
}

} // namespace

bool kfzScanSoundPageTree(fz_context* ctx, pdf_document* doc, int count, KFzPageScan* out)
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
        sound = scanTree(ctx, doc, root, objects, count, out) && !repairedNow(ctx, doc);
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
