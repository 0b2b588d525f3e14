// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzpageshape_p.h"

#include "kfzerror.h"
#include "kfzpagewalk_p.h"

#include <mupdf/fitz.h>

#include <unordered_map>
#include <vector>

// The tree is rebuilt level by level from the pages up: at each level, consecutive items that
// hung under the same node go back under it (claimed once), and the nodes made so far are the
// items of the next level. Only then is anything written, so a tree that cannot be followed is
// written flat instead. As in kfzdocument.cpp: inside fz_try only C calls and plain values.

namespace {

constexpr int kMaxLevels = 64;
// A run of pages that comes loose from its node joins the node before it up to this many kids.
constexpr std::size_t kMaxJoinedKids = 64;

struct Node
{
    int gen = 0;
    int parent = 0; // its /Parent as written (0: none)
    bool usable = false;
    bool claimed = false;
};

struct Item
{
    int num = 0; // for a node made anew: unknown until written (see `group`)
    int gen = 0;
    int parent = 0; // its /Parent as written now (0: none; a node made anew has none)
    int source = 0; // the node it is grouped under: its parent, the root, or 0 for none
    int group = -1; // the group this item is (-1: a page)
};

struct Group
{
    int num = 0; // 0 until a node made anew is written
    int gen = 0;
    bool created = false;
    int source = 0; // the node whose kids it takes
    int pages = 0;
    std::vector<Item> kids;
};

[[noreturn]] void rethrow(fz_context* ctx)
{
    KFzError::throwCaught(ctx);
}

int generationOf(fz_context* ctx, pdf_document* doc, int num)
{
    pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
    return (entry && entry->type != 'o') ? entry->gen : 0;
}

// The number of the /Parent of object `num` (0 when it names none); whether it is a /Pages node
// in `usable`.
int readParent(fz_context* ctx, pdf_document* doc, int num, bool* usable, int* gen)
{
    int parent = 0;
    int isNode = 0;
    int g = 0;
    pdf_obj* obj = nullptr;
    fz_var(obj);
    fz_var(parent);
    fz_var(isNode);
    fz_var(g);
    fz_try(ctx)
    {
        obj = pdf_load_object(ctx, doc, num);
        pdf_obj* up = pdf_dict_get(ctx, obj, PDF_NAME(Parent));
        parent = pdf_is_indirect(ctx, up) ? pdf_to_num(ctx, up) : 0;
        pdf_obj* type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
        isNode = pdf_is_dict(ctx, obj) &&
                 (pdf_name_eq(ctx, type, PDF_NAME(Pages)) ||
                  (!type && pdf_is_array(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Kids)))));
        g = generationOf(ctx, doc, num);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            rethrow(ctx);
        parent = 0;
        isNode = 0;
    }
    *usable = isNode != 0;
    *gen = g;
    return parent;
}

// What `obj` inherits for `key`; null for parents in a cycle. Throws only for memory.
pdf_obj* inheritedValue(fz_context* ctx, pdf_obj* obj, pdf_obj* key)
{
    pdf_obj* inherited = nullptr;
    fz_var(inherited);
    fz_try(ctx)
    {
        inherited = pdf_dict_get_inheritable(ctx, obj, key);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            fz_rethrow(ctx);
        inherited = nullptr;
    }
    return inherited;
}

// Object `num`, to be changed: the version in the update section. MuPDF's own first change
// of an object would move it there and leave a deep copy in the section it came from
// (pdf_xref_ensure_incremental_object), which dropSupersededCopies then drops again; a
// dictionary gets a shallow copy in the update instead, sharing its values with the version
// left behind. A pointer taken before this call is that old version: load again after it.
// MuPDF errors pass through.
pdf_obj* changeable(fz_context* ctx, pdf_document* doc, int num)
{
    pdf_obj* obj = pdf_load_object(ctx, doc, num);
    pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
    const bool copied =
        pdf_is_dict(ctx, obj) && entry && entry->obj == obj && !entry->stm_buf &&
        entry->stm_ofs == 0 && doc->local_xref_nesting <= 0 && !doc->journal &&
        !(doc->num_incremental_sections > 0 && pdf_xref_is_incremental(ctx, doc, num));
    if (!copied)
        return obj;
    // Objects inside object streams have generation 0; the entry's field is their index there.
    const int gen = entry->type == 'o' ? 0 : entry->gen;
    pdf_obj* copy = nullptr;
    fz_var(copy);
    fz_try(ctx)
    {
        copy = pdf_copy_dict(ctx, obj);
        pdf_update_object(ctx, doc, num, copy);
        // What moving the entry would have kept.
        pdf_xref_entry* now = pdf_get_xref_entry(ctx, doc, num);
        now->gen = (unsigned short)gen;
        now->num = num;
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, copy);
        fz_rethrow(ctx);
    }
    return copy;
}

// Object `num`'s /Parent becomes `parent`. MuPDF errors pass through.
void setParent(fz_context* ctx, pdf_document* doc, int num, pdf_obj* parent)
{
    pdf_obj* kid = changeable(ctx, doc, num);
    fz_try(ctx)
    {
        pdf_dict_put(ctx, kid, PDF_NAME(Parent), parent);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, kid);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

// The inheritable page attributes: /MediaBox, /CropBox, /Rotate, /Resources.
constexpr int kInheritedKeys = 4;

// What the parents give a kid for each of them (null: nothing).
struct Inherited
{
    pdf_obj* values[kInheritedKeys] = {};
};

class ShapeKeeper
{
public:
    ShapeKeeper(fz_context* ctx, pdf_document* doc, int rootNum, const char* bytes,
                std::size_t size, const std::vector<int>& known)
        : m_ctx(ctx), m_doc(doc), m_root(rootNum), m_bytes(bytes), m_size(size), m_known(known)
    {
    }
    ~ShapeKeeper()
    {
        for (const auto& entry : m_inherited)
            for (pdf_obj* value : entry.second.values)
                pdf_drop_obj(m_ctx, value);
    }
    ShapeKeeper(const ShapeKeeper&) = delete;
    ShapeKeeper& operator=(const ShapeKeeper&) = delete;

    void write(const int* nums, const int* gens, int count)
    {
        const int objects = pdf_xref_len(m_ctx, m_doc);
        m_isPage.assign(std::size_t(objects > 0 ? objects : 1), 0);
        for (int i = 0; i < count; ++i)
            if (nums[i] > 0 && nums[i] < objects)
                m_isPage[std::size_t(nums[i])] = 1;
        m_inRoot.assign(m_isPage.size(), 0);
        readRootKids();
        KFzRawPageReader reader(m_ctx, m_doc, m_bytes, m_size);
        std::vector<Item> items;
        items.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            Item item;
            item.num = nums[i];
            item.gen = gens[i];
            bool usable = false;
            int gen = 0;
            // A page MuPDF has not loaded yet is read from the file's bytes, and stays unloaded
            // unless it moves.
            int num = nums[i];
            KFzRawPage raw;
            if (num > 0 && std::size_t(num) < m_known.size() && m_known[std::size_t(num)] > 0 &&
                reader.unloaded(num))
                item.parent = m_known[std::size_t(num)];
            else if (reader.read(&num, &gen, &raw))
                item.parent = raw.parent;
            else
                item.parent = readParent(m_ctx, m_doc, nums[i], &usable, &gen);
            item.source = sourceFor(item.parent, nums[i]);
            items.push_back(item);
        }
        std::vector<Item> top;
        if (!group(items, &top)) {
            // Parents in a cycle or too deep: every page under the root.
            m_groups.clear();
            top = items;
        }
        writeTree(top);
    }

private:
    // Where an item whose /Parent is `parent` is grouped: the root, a usable node, or none. A
    // page that names the root but is not among its kids is new (added or merged): it goes
    // where it lands.
    int sourceFor(int parent, int self)
    {
        if (parent == m_root)
            return self > 0 && self < int(m_inRoot.size()) && m_inRoot[std::size_t(self)] ? m_root
                                                                                          : 0;
        if (parent <= 0 || parent == self || parent >= int(m_isPage.size()) ||
            m_isPage[std::size_t(parent)])
            return 0;
        const Node& node = nodeAt(parent);
        return node.usable ? parent : 0;
    }

    void readRootKids()
    {
        fz_context* ctx = m_ctx;
        pdf_document* doc = m_doc;
        char* inRoot = m_inRoot.data();
        const int size = int(m_inRoot.size());
        const int root = m_root;
        pdf_obj* node = nullptr;
        fz_var(node);
        fz_try(ctx)
        {
            node = pdf_load_object(ctx, doc, root);
            pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            const int n = pdf_array_len(ctx, kids);
            for (int i = 0; i < n; ++i) {
                const int num = pdf_to_num(ctx, pdf_array_get(ctx, kids, i));
                if (num > 0 && num < size)
                    inRoot[num] = 1;
            }
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, node);
        }
        fz_catch(ctx)
        {
            if (fz_caught(ctx) == FZ_ERROR_MEMORY)
                rethrow(ctx);
        }
    }

    Node& nodeAt(int num)
    {
        auto it = m_nodes.find(num);
        if (it != m_nodes.end())
            return it->second;
        Node node;
        node.parent = readParent(m_ctx, m_doc, num, &node.usable, &node.gen);
        return m_nodes.emplace(num, node).first->second;
    }

    // Whether an item grouped under `source` goes into group `g`, made just before: it came
    // from the same node, or from none, or from a node already taken by an earlier run (and `g`
    // is not too big yet).
    bool joins(const Group& g, int source)
    {
        if (g.source == source || source == 0)
            return true;
        return nodeAt(source).claimed && g.kids.size() < kMaxJoinedKids;
    }

    // Levels from `items` up to the root's kids in `top`; false when it does not end.
    bool group(std::vector<Item> items, std::vector<Item>* top)
    {
        for (int level = 0; level < kMaxLevels; ++level) {
            bool done = true;
            for (const Item& item : items)
                done = done && (item.source == m_root || item.source == 0);
            if (done) {
                *top = std::move(items);
                return true;
            }
            std::vector<Item> next;
            std::vector<Item> loose; // items with no node, waiting for one
            int last = -1;           // the group made last at this level
            const auto flushLoose = [&] {
                for (Item& item : loose) {
                    item.source = m_root;
                    next.push_back(item);
                }
                loose.clear();
            };
            for (const Item& item : items) {
                const int s = item.source;
                if (s == m_root) {
                    flushLoose();
                    next.push_back(item);
                    last = -1;
                    continue;
                }
                if (last >= 0 && joins(m_groups[std::size_t(last)], s)) {
                    m_groups[std::size_t(last)].kids.push_back(item);
                    continue;
                }
                if (s == 0) {
                    loose.push_back(item);
                    continue;
                }
                Node& node = nodeAt(s);
                Group g;
                g.source = s;
                g.created = node.claimed;
                g.num = node.claimed ? 0 : s;
                g.gen = node.claimed ? 0 : node.gen;
                node.claimed = true;
                g.kids = std::move(loose);
                loose.clear();
                g.kids.push_back(item);
                Item up;
                up.num = g.num;
                up.gen = g.gen;
                up.parent = g.created ? 0 : node.parent;
                up.source = sourceFor(node.parent, s);
                up.group = int(m_groups.size());
                last = up.group;
                m_groups.push_back(std::move(g));
                next.push_back(up);
            }
            flushLoose();
            items = std::move(next);
        }
        return false;
    }

    int numOf(const Item& item) const
    {
        return item.group >= 0 ? m_groups[std::size_t(item.group)].num : item.num;
    }

    void writeTree(const std::vector<Item>& top)
    {
        // Page counts, bottom-up: a group's kids are pages or groups made before it.
        for (Group& g : m_groups) {
            g.pages = 0;
            for (const Item& kid : g.kids)
                g.pages += kid.group >= 0 ? m_groups[std::size_t(kid.group)].pages : 1;
        }
        // What a moved item inherited is copied onto it while its old parents still hold it.
        std::vector<int> movedPages;
        for (const Group& g : m_groups)
            for (const Item& kid : g.kids)
                if (g.created || kid.parent != g.num)
                    keepInherited(kid, &movedPages);
        for (const Item& kid : top)
            if (kid.parent != m_root)
                keepInherited(kid, &movedPages);
        for (Group& g : m_groups)
            if (g.created)
                g.num = newNode();
        int total = 0;
        for (const Group& g : m_groups)
            writeNode(g.num, g.gen, g.kids, g.pages, g.created);
        for (const Item& kid : top)
            total += kid.group >= 0 ? m_groups[std::size_t(kid.group)].pages : 1;
        writeNode(m_root, generationOf(m_ctx, m_doc, m_root), top, total, false);
        for (int num : movedPages)
            keepDefaults(num);
    }

    void keepInherited(const Item& item, std::vector<int>* movedPages)
    {
        if (item.group >= 0 && m_groups[std::size_t(item.group)].created)
            return; // a node made anew inherits nothing yet
        if (item.group < 0)
            movedPages->push_back(item.num);
        fz_context* ctx = m_ctx;
        pdf_document* doc = m_doc;
        const int num = item.num;
        // The kids of one node inherit the same values: looked up once per parent.
        Inherited from;
        const auto it = item.parent > 0 ? m_inherited.find(item.parent) : m_inherited.end();
        const bool cached = it != m_inherited.end();
        if (cached)
            from = it->second;
        bool filled = false;
        pdf_obj* obj = nullptr;
        pdf_obj* changed = nullptr; // `obj` as changeable() gives it, once a value is added
        fz_var(obj);
        fz_var(changed);
        fz_var(filled);
        fz_try(ctx)
        {
            obj = pdf_load_object(ctx, doc, num);
            pdf_obj* keys[] = {PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate),
                               PDF_NAME(Resources)};
            pdf_obj* parent = pdf_dict_get(ctx, obj, PDF_NAME(Parent));
            const bool named = item.parent > 0 && pdf_is_indirect(ctx, parent) &&
                               pdf_to_num(ctx, parent) == item.parent;
            if (named && !cached) {
                for (int k = 0; k < kInheritedKeys; ++k)
                    from.values[k] = pdf_keep_obj(ctx, inheritedValue(ctx, parent, keys[k]));
                filled = true;
            }
            for (int k = 0; k < kInheritedKeys; ++k) {
                if (pdf_dict_get(ctx, obj, keys[k]))
                    continue;
                pdf_obj* inherited = named ? from.values[k] : inheritedValue(ctx, obj, keys[k]);
                if (!inherited)
                    continue;
                if (!changed)
                    changed = changeable(ctx, doc, num);
                pdf_dict_put(ctx, changed, keys[k], inherited);
            }
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, changed);
            pdf_drop_obj(ctx, obj);
        }
        fz_catch(ctx)
        {
            if (filled)
                for (pdf_obj* value : from.values)
                    pdf_drop_obj(ctx, value);
            rethrow(ctx);
        }
        if (filled)
            m_inherited.emplace(item.parent, from);
    }

    // What the parents above node `parent` (and it) give a kid that lacks them: a rotation
    // (bit 1), a crop box (bit 2); -1 when they do not read. The same for every kid of the node:
    // asked once per node.
    int inheritedDefaults(int parent)
    {
        auto it = m_defaults.find(parent);
        if (it != m_defaults.end())
            return it->second;
        fz_context* ctx = m_ctx;
        pdf_document* doc = m_doc;
        pdf_obj* node = nullptr;
        int bits = 0;
        fz_var(node);
        fz_var(bits);
        fz_try(ctx)
        {
            node = pdf_load_object(ctx, doc, parent);
            if (pdf_dict_get_inheritable(ctx, node, PDF_NAME(Rotate)))
                bits |= 1;
            if (pdf_dict_get_inheritable(ctx, node, PDF_NAME(CropBox)))
                bits |= 2;
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, node);
        }
        fz_catch(ctx)
        {
            if (fz_caught(ctx) == FZ_ERROR_MEMORY)
                rethrow(ctx);
            bits = -1;
        }
        m_defaults.emplace(parent, bits);
        return bits;
    }

    // A moved page that had no rotation or crop box must not take one from its new parents.
    void keepDefaults(int num)
    {
        fz_context* ctx = m_ctx;
        pdf_document* doc = m_doc;
        pdf_obj* obj = nullptr;
        int lacks = 0; // bit 1: its own /Rotate, bit 2: its own /CropBox (having a /MediaBox)
        int parent = 0;
        fz_var(obj);
        fz_var(lacks);
        fz_var(parent);
        fz_try(ctx)
        {
            obj = pdf_load_object(ctx, doc, num);
            if (!pdf_dict_get(ctx, obj, PDF_NAME(Rotate)))
                lacks |= 1;
            if (pdf_dict_get(ctx, obj, PDF_NAME(MediaBox)) &&
                !pdf_dict_get(ctx, obj, PDF_NAME(CropBox)))
                lacks |= 2;
            pdf_obj* up = pdf_dict_get(ctx, obj, PDF_NAME(Parent));
            parent = pdf_is_indirect(ctx, up) ? pdf_to_num(ctx, up) : 0;
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, obj);
        }
        fz_catch(ctx)
        {
            if (fz_caught(ctx) == FZ_ERROR_MEMORY)
                rethrow(ctx);
            return;
        }
        if (!lacks)
            return;
        // writeNode made the page's /Parent a node it wrote: its parents answer for all its kids.
        int given = parent > 0 && parent != num ? inheritedDefaults(parent) : -1;
        fz_var(given);
        obj = nullptr;
        fz_try(ctx)
        {
            obj = pdf_load_object(ctx, doc, num);
            const bool rotate =
                (lacks & 1) &&
                (given >= 0 ? (given & 1) != 0
                            : !!pdf_dict_get_inheritable(ctx, obj, PDF_NAME(Rotate)));
            const bool crop =
                (lacks & 2) &&
                (given >= 0 ? (given & 2) != 0
                            : !!pdf_dict_get_inheritable(ctx, obj, PDF_NAME(CropBox)));
            if (rotate || crop) {
                pdf_drop_obj(ctx, obj);
                obj = nullptr;
                obj = changeable(ctx, doc, num);
            }
            if (rotate)
                pdf_dict_put_int(ctx, obj, PDF_NAME(Rotate), 0);
            if (crop)
                pdf_dict_put(ctx, obj, PDF_NAME(CropBox),
                             pdf_dict_get(ctx, obj, PDF_NAME(MediaBox)));
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, obj);
        }
        fz_catch(ctx)
        {
            if (fz_caught(ctx) == FZ_ERROR_MEMORY)
                rethrow(ctx);
        }
    }

    int newNode()
    {
        fz_context* ctx = m_ctx;
        pdf_document* doc = m_doc;
        pdf_obj* node = nullptr;
        pdf_obj* ref = nullptr;
        int num = 0;
        fz_var(node);
        fz_var(ref);
        fz_var(num);
        fz_try(ctx)
        {
            node = pdf_new_dict(ctx, doc, 4);
            pdf_dict_put(ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
            ref = pdf_add_object(ctx, doc, node);
            num = pdf_to_num(ctx, ref);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, ref);
            pdf_drop_obj(ctx, node);
        }
        fz_catch(ctx)
        {
            rethrow(ctx);
        }
        return num;
    }

    // Node `num` lists `kids` and counts `pages`; each kid names it as its parent. Only what
    // differs is written: every write makes the object a changed one.
    void writeNode(int num, int gen, const std::vector<Item>& kids, int pages, bool created)
    {
        const int n = int(kids.size());
        m_nums.resize(std::size_t(n));
        m_gens.resize(std::size_t(n));
        m_parents.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const Item& kid = kids[std::size_t(i)];
            m_nums[std::size_t(i)] = numOf(kid);
            m_gens[std::size_t(i)] = kid.gen;
            m_parents[std::size_t(i)] = created ? 0 : kid.parent;
        }
        const int* nums = m_nums.data();
        const int* gens = m_gens.data();
        const int* parents = m_parents.data();
        fz_context* ctx = m_ctx;
        pdf_document* doc = m_doc;
        pdf_obj* node = nullptr;
        pdf_obj* self = nullptr;
        pdf_obj* array = nullptr;
        fz_var(node);
        fz_var(self);
        fz_var(array);
        fz_try(ctx)
        {
            node = pdf_load_object(ctx, doc, num);
            self = pdf_new_indirect(ctx, doc, num, gen);
            pdf_obj* old = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            int same = pdf_is_array(ctx, old) && pdf_array_len(ctx, old) == n;
            for (int i = 0; same && i < n; ++i) {
                pdf_obj* kid = pdf_array_get(ctx, old, i);
                same = pdf_is_indirect(ctx, kid) && pdf_to_num(ctx, kid) == nums[i] &&
                       pdf_to_gen(ctx, kid) == gens[i];
            }
            pdf_obj* counted = pdf_dict_get(ctx, node, PDF_NAME(Count));
            const bool countRight = pdf_is_int(ctx, counted) && pdf_to_int(ctx, counted) == pages;
            if (!same || !countRight) {
                pdf_drop_obj(ctx, node);
                node = nullptr;
                node = changeable(ctx, doc, num);
            }
            if (!same) {
                array = pdf_new_array(ctx, doc, n > 0 ? n : 1);
                for (int i = 0; i < n; ++i)
                    pdf_array_push_drop(ctx, array, pdf_new_indirect(ctx, doc, nums[i], gens[i]));
                pdf_dict_put(ctx, node, PDF_NAME(Kids), array);
            }
            if (!countRight)
                pdf_dict_put_int(ctx, node, PDF_NAME(Count), pages);
            for (int i = 0; i < n; ++i) {
                if (parents[i] == num)
                    continue;
                setParent(ctx, doc, nums[i], self);
            }
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, array);
            pdf_drop_obj(ctx, self);
            pdf_drop_obj(ctx, node);
        }
        fz_catch(ctx)
        {
            rethrow(ctx);
        }
    }

    fz_context* m_ctx;
    pdf_document* m_doc;
    int m_root;
    const char* m_bytes; // what the document was opened from, or null
    std::size_t m_size;
    const std::vector<int>& m_known; // /Parent by object number, for pages still unloaded
    std::vector<char> m_isPage;
    std::vector<char> m_inRoot; // the root's kids as they are
    std::unordered_map<int, Node> m_nodes;
    std::unordered_map<int, int> m_defaults;        // inheritedDefaults by node
    std::unordered_map<int, Inherited> m_inherited; // keepInherited's values by parent, kept
    std::vector<Group> m_groups;
    std::vector<int> m_nums;
    std::vector<int> m_gens;
    std::vector<int> m_parents;
};

} // namespace

void kfzWritePagesKeepingShape(fz_context* ctx, pdf_document* doc, int rootNum, const int* nums,
                               const int* gens, int count, const char* bytes, std::size_t size,
                               const std::vector<int>& knownParents)
{
    ShapeKeeper(ctx, doc, rootNum, bytes, size, knownParents).write(nums, gens, count);
}
