// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzwritercheck_p.h"

#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzpagewalk_p.h"
#include "kfzrawpage_p.h"

#include <QFile>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

// As in kfzdocument.cpp: inside fz_try only C calls and plain values; every array is sized
// before the block.

namespace {

// Deeper than any real tree; a cycle gives up here at the latest.
constexpr int kMaxDepth = 64;

struct Frame
{
    pdf_obj* kids;
    int length;
    int next;        // the kid to look at next
    int firstLeaf;   // the page count when the node was entered
    int64_t claimed; // its /Count
    int num;         // the node's object number (0: the root or a direct node)
};

// Whether `kid` (resolved) is a /Pages node by MuPDF's test for finding a page.
bool isNode(fz_context* ctx, pdf_obj* kid)
{
    pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
    if (type)
        return pdf_name_eq(ctx, type, PDF_NAME(Pages));
    return pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
}

// Pages opening read from the file's bytes (a /Type /Page dictionary: see KFzRawPage), by
// object number, `size` of them (null: none).
struct KnownPages
{
    const int* parents = nullptr;
    std::size_t size = 0;
};

// Whether object `num` is a page opening read from the file's bytes that MuPDF has not loaded
// since: what it read then still holds, and parsing it again would only say the same.
bool isKnownPage(fz_context* ctx, pdf_document* doc, const KnownPages& known, int num)
{
    if (num <= 0 || std::size_t(num) >= known.size || known.parents[num] <= 0 ||
        num >= pdf_xref_len(ctx, doc))
        return false;
    const pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc, num);
    return e && !e->obj && !e->stm_buf && (e->type == 'n' || e->type == 'o');
}

// The walk over the nodes: `out` (room for `count`) gets the pages' object numbers. With
// `expected`, a kid that refers to the next expected page is taken as that page without being
// read (the file was written under the document's numbers, and the sample reads some of them);
// any other kid must be a node. Without, a kid among the `known` pages is taken as a page
// without being read. 1 when the leaves are exactly `count` pages (the expected ones) and every
// node's /Count matches; 0 otherwise. MuPDF errors pass through.
// Lets MuPDF forget a node once it has been walked, when nothing else holds it: on a written
// file of a million pages the walked nodes would otherwise stay parsed (hundreds of MB) until
// the file is closed. Only for a document read once and thrown away.
void forgetNode(fz_context* ctx, pdf_document* doc, int num)
{
    if (num <= 0 || num >= pdf_xref_len(ctx, doc))
        return;
    pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, doc, num);
    if (entry && entry->obj && pdf_obj_refs(ctx, entry->obj) == 1) {
        pdf_drop_obj(ctx, entry->obj);
        entry->obj = nullptr;
    }
}

int walkNodes(fz_context* ctx, pdf_document* doc, int count, const int* expected,
              const KnownPages& known, int* out, Frame* stack, int64_t budget, bool forget)
{
    pdf_obj* root = kfzPageTreeRoot(ctx, doc);
    if (!pdf_is_dict(ctx, root) || !isNode(ctx, root))
        return 0;
    int depth = 0;
    int leaves = 0;
    stack[0] = Frame{pdf_dict_get(ctx, root, PDF_NAME(Kids)), 0, 0, 0,
                     pdf_dict_get_int(ctx, root, PDF_NAME(Count)), 0};
    stack[0].length = pdf_array_len(ctx, stack[0].kids);
    if (!pdf_is_array(ctx, stack[0].kids))
        return 0;
    while (depth >= 0) {
        Frame& top = stack[depth];
        if (top.next == top.length) {
            if (top.claimed != int64_t(leaves - top.firstLeaf))
                return 0;
            if (forget)
                forgetNode(ctx, doc, top.num);
            --depth;
            continue;
        }
        if (--budget < 0)
            return 0;
        pdf_obj* ref = pdf_array_get(ctx, top.kids, top.next++);
        const int num = pdf_is_indirect(ctx, ref) ? pdf_to_num(ctx, ref) : 0;
        if (expected && leaves < count && num > 0 && num == expected[leaves]) {
            out[leaves++] = num;
            continue;
        }
        if (!expected && leaves < count && isKnownPage(ctx, doc, known, num)) {
            out[leaves++] = num;
            continue;
        }
        pdf_obj* kid = pdf_resolve_indirect(ctx, ref);
        if (pdf_is_dict(ctx, kid) && isNode(ctx, kid)) {
            pdf_obj* kids = pdf_dict_get(ctx, kid, PDF_NAME(Kids));
            if (depth + 1 >= kMaxDepth || !pdf_is_array(ctx, kids))
                return 0;
            stack[++depth] = Frame{kids, pdf_array_len(ctx, kids), 0, leaves,
                                   pdf_dict_get_int(ctx, kid, PDF_NAME(Count)), num};
            continue;
        }
        // A page: with `expected` it is the wrong one; without, it needs a number of its own.
        if (expected || num <= 0 || leaves >= count || !pdf_is_dict(ctx, kid))
            return 0;
        out[leaves++] = num;
    }
    return leaves == count;
}

// walkNodes under fz_try: false when MuPDF fails (an object that does not read).
bool followTree(KFzDocument& document, int count, const int* expected, int* out,
                const KnownPages& known = KnownPages(), bool forget = false)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    const KFzDocument::NoRepair noRepair(document);
    std::unique_ptr<Frame[]> stack(new Frame[kMaxDepth]);
    Frame* frames = stack.get();
    // Every object is a node or a page at most once on a path; a tree that makes the walk
    // look at more kids than that has a cycle.
    const int64_t budget = int64_t(count) + int64_t(pdf_xref_len(ctx, doc)) + 1;
    int ok = 0;
    fz_var(ok);
    fz_try(ctx)
    {
        ok = walkNodes(ctx, doc, count, expected, known, out, frames, budget, forget);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        ok = 0;
    }
    return ok != 0;
}

bool isWhite(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Whether "num gen obj" stands at the start of the `size` bytes at `p`.
bool objectHeaderAt(const char* p, std::size_t size, int num, int gen)
{
    std::size_t at = 0;
    const auto number = [&](int64_t* value) {
        const std::size_t from = at;
        *value = 0;
        while (at < size && at - from < 11 && p[at] >= '0' && p[at] <= '9')
            *value = *value * 10 + (p[at++] - '0');
        return at > from && at < size && isWhite(p[at]);
    };
    const auto white = [&] {
        while (at < size && isWhite(p[at]))
            ++at;
    };
    int64_t n = 0;
    int64_t g = 0;
    if (!number(&n) || n != num)
        return false;
    white();
    if (!number(&g) || g != gen)
        return false;
    white();
    return at + 3 <= size && p[at] == 'o' && p[at + 1] == 'b' && p[at + 2] == 'j';
}

// The written file read front to back through a window of a megabyte: the check never holds
// the whole file (a million pages make 300 MB).
class FileWindow
{
public:
    explicit FileWindow(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        m_file = std::fopen(name.constData(), "rbe");
        if (!m_file)
            throw KFzError(FZ_ERROR_GENERIC, std::string("the file written cannot be read back: ") +
                                                 std::strerror(errno));
        m_buffer.resize(kWindow);
    }
    ~FileWindow() { std::fclose(m_file); }
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

    // Up to `want` bytes from `ofs` (never before an earlier call's `ofs`); `*got` how many
    // the file has there.
    const char* at(unsigned long long ofs, std::size_t want, std::size_t* got)
    {
        if (ofs < m_start) {
            *got = 0;
            return nullptr;
        }
        if (ofs + want > m_start + m_length && !m_end) {
            // Keep what lies from `ofs` on, read behind it.
            const std::size_t keep =
                ofs < m_start + m_length ? std::size_t(m_start + m_length - ofs) : 0;
            if (keep > 0)
                std::memmove(m_buffer.data(), m_buffer.data() + (m_length - keep), keep);
            else if (std::fseek(m_file, long(ofs), SEEK_SET) != 0)
                m_end = true;
            m_start = ofs;
            m_length = keep;
            while (!m_end && m_length < m_buffer.size()) {
                const std::size_t n =
                    std::fread(m_buffer.data() + m_length, 1, m_buffer.size() - m_length, m_file);
                m_length += n;
                if (n == 0)
                    m_end = true;
            }
        }
        const std::size_t offset = std::size_t(ofs - m_start);
        *got = offset < m_length ? std::min(want, m_length - offset) : 0;
        return m_buffer.data() + offset;
    }

private:
    static constexpr std::size_t kWindow = 1024 * 1024;
    FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    unsigned long long m_start = 0;
    std::size_t m_length = 0;
    bool m_end = false;
};

// Whether the file begins with `bytes`.
bool beginsWith(const QString& path, const QByteArray& bytes)
{
    FileWindow file(path);
    const std::size_t piece = 256 * 1024;
    for (std::size_t at = 0; at < std::size_t(bytes.size()); at += piece) {
        const std::size_t want = std::min(piece, std::size_t(bytes.size()) - at);
        std::size_t got = 0;
        const char* p = file.at(at, want, &got);
        if (got != want || std::memcmp(p, bytes.constData() + at, want) != 0)
            return false;
    }
    return true;
}

enum class Table { Holds, KeptEntryMisses, Damaged };

struct Placed
{
    int64_t ofs;
    int num;
    int gen;
};

// Every entry of the written table: an object in use at its offset, an object inside an object
// stream that is itself in use. Entries into the first `kept` bytes (an update's original
// bytes) that miss count as KeptEntryMisses: what the original file held.
Table tableHolds(fz_context* ctx, pdf_document* doc, const QString& path, unsigned long long kept,
                 std::vector<Placed>* byNumber)
{
    const int count = pdf_xref_len(ctx, doc);
    // Sized before the block: filled through a plain pointer inside it.
    std::vector<Placed> placed(std::size_t(count > 0 ? count : 0));
    Placed* next = placed.data();
    int ok = 1;
    fz_var(ok);
    fz_var(next);
    fz_try(ctx)
    {
        for (int num = 1; ok && num < count; ++num) {
            const pdf_xref_entry* e = pdf_get_xref_entry_no_null(ctx, doc, num);
            if (e->type == 'n') {
                *next++ = Placed{e->ofs, num, e->gen};
            } else if (e->type == 'o') {
                const int64_t container = e->ofs;
                ok = container > 0 && container < count && container != num &&
                     pdf_get_xref_entry_no_null(ctx, doc, int(container))->type == 'n';
            }
        }
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        ok = 0;
    }
    if (!ok)
        return Table::Damaged;
    placed.resize(std::size_t(next - placed.data()));
    // By object number for the walk over the bytes (-1: not at an offset of its own).
    byNumber->assign(std::size_t(count > 0 ? count : 0), Placed{-1, 0, 0});
    for (const Placed& e : placed)
        (*byNumber)[std::size_t(e.num)] = e;
    // The copying writer places objects in the order of their numbers: mostly sorted already.
    const auto before = [](const Placed& a, const Placed& b) { return a.ofs < b.ofs; };
    if (!std::is_sorted(placed.begin(), placed.end(), before))
        std::sort(placed.begin(), placed.end(), before);
    FileWindow file(path);
    bool inKept = false;
    for (const Placed& e : placed) {
        std::size_t got = 0;
        const char* p = e.ofs > 0 ? file.at((unsigned long long)e.ofs, 64, &got) : nullptr;
        if (p && objectHeaderAt(p, got, e.num, e.gen))
            continue;
        if (e.ofs < 0 || (unsigned long long)e.ofs >= kept)
            return Table::Damaged;
        inKept = true;
    }
    return inKept ? Table::KeptEntryMisses : Table::Holds;
}

// The written file read in blocks for a walk that jumps about in it: one read a block, not one
// a node. Blocks stay until they make kMaxKept bytes, then all go.
class BlockReader
{
public:
    explicit BlockReader(int fd) : m_fd(fd) {}

    // The bytes from `ofs` to the end of its block (`joined`: and of the next one, copied
    // together; fewer at the file's end).
    const char* at(unsigned long long ofs, bool joined, std::size_t* got)
    {
        *got = 0;
        const unsigned long long first = ofs / kBlock;
        const std::size_t skip = std::size_t(ofs - first * kBlock);
        const std::vector<char>* a = block(first);
        if (!a || skip >= a->size())
            return nullptr;
        if (!joined || a->size() < kBlock) {
            *got = a->size() - skip;
            return a->data() + skip;
        }
        const std::vector<char>* b = block(first + 1);
        if (!b)
            return nullptr;
        m_join.assign(a->begin() + std::ptrdiff_t(skip), a->end());
        m_join.insert(m_join.end(), b->begin(), b->end());
        *got = m_join.size();
        return m_join.data();
    }

    // `want` bytes from `ofs`, read as they stand (a node larger than two blocks).
    const char* direct(unsigned long long ofs, std::size_t want, std::size_t* got)
    {
        m_join.resize(want);
        const ssize_t n = pread(m_fd, m_join.data(), want, off_t(ofs));
        *got = n > 0 ? std::size_t(n) : 0;
        return m_join.data();
    }

private:
    static constexpr std::size_t kBlock = 256 * 1024;
    static constexpr std::size_t kMaxKept = 64 * 1024 * 1024;

    const std::vector<char>* block(unsigned long long index)
    {
        auto it = m_blocks.find(index);
        if (it != m_blocks.end())
            return &it->second;
        if (m_blocks.size() * kBlock >= kMaxKept)
            m_blocks.clear();
        std::vector<char> data(kBlock);
        const ssize_t n = pread(m_fd, data.data(), kBlock, off_t(index * kBlock));
        if (n < 0)
            return nullptr;
        data.resize(std::size_t(n));
        return &m_blocks.emplace(index, std::move(data)).first->second;
    }

    int m_fd;
    std::unordered_map<unsigned long long, std::vector<char>> m_blocks;
    std::vector<char> m_join;
};

// Node `num` of the written file, read from its bytes at the offset the table gives.
bool readWrittenNode(BlockReader& file, const std::vector<Placed>& where, int num,
                     KFzRawNode* out)
{
    if (num <= 0 || std::size_t(num) >= where.size() || where[std::size_t(num)].ofs <= 0)
        return false;
    const Placed& at = where[std::size_t(num)];
    std::size_t got = 0;
    bool truncated = false;
    const char* p = file.at((unsigned long long)at.ofs, false, &got);
    if (p && kfzReadRawNode(p, got, 0, num, at.gen, out, &truncated))
        return true;
    if (truncated) {
        p = file.at((unsigned long long)at.ofs, true, &got);
        if (p && kfzReadRawNode(p, got, 0, num, at.gen, out, &truncated))
            return true;
    }
    // The root of a flat tree of many pages can be larger than two blocks.
    for (std::size_t want = got * 4; truncated && want <= (std::size_t(1) << 30); want *= 4) {
        p = file.direct((unsigned long long)at.ofs, want, &got);
        if (kfzReadRawNode(p, got, 0, num, at.gen, out, &truncated))
            return true;
        if (got < want)
            break;
    }
    return false;
}

// The walk of walkNodes with `expected`, over nodes read from the written file's bytes
// (kfzReadRawNode) instead of parsed by MuPDF: most of the check's time on a nested tree. True
// only when every node it meets reads so and the leaves are exactly the expected pages with
// every /Count right; false leaves the answer to MuPDF's walk.
bool rawTreeHolds(const QString& path, const std::vector<Placed>& where, int root, int count,
                  const int* expected)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct Frame
    {
        KFzRawNode node;
        std::size_t next = 0;
        int firstLeaf = 0;
    };
    std::vector<Frame> stack(1);
    BlockReader file(fd);
    bool holds = readWrittenNode(file, where, root, &stack[0].node);
    int depth = 0;
    int leaves = 0;
    int64_t budget = int64_t(count) + int64_t(where.size()) + 1;
    while (holds && depth >= 0) {
        Frame& top = stack[std::size_t(depth)];
        if (top.next == top.node.kids.size()) {
            holds = top.node.count == leaves - top.firstLeaf;
            --depth;
            continue;
        }
        const int num = top.node.kids[top.next++];
        if (leaves < count && num == expected[leaves]) {
            ++leaves;
            continue;
        }
        if (--budget < 0 || depth + 1 >= kMaxDepth) {
            holds = false;
            break;
        }
        if (stack.size() <= std::size_t(depth + 1))
            stack.emplace_back();
        Frame& kid = stack[std::size_t(depth + 1)];
        kid.next = 0;
        kid.firstLeaf = leaves;
        holds = readWrittenNode(file, where, num, &kid.node);
        ++depth;
    }
    ::close(fd);
    return holds && leaves == count;
}

// The object number of the written file's root node (0: none of its own).
int rootNodeNumber(fz_context* ctx, pdf_document* doc)
{
    int num = 0;
    fz_var(num);
    fz_try(ctx)
    {
        pdf_obj* pages = pdf_dict_get(ctx, kfzCatalog(ctx, doc), PDF_NAME(Pages));
        num = pdf_is_indirect(ctx, pages) ? pdf_to_num(ctx, pages) : 0;
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        num = 0;
    }
    return num;
}

std::vector<int> sampledObjects(const std::vector<int>& objects)
{
    std::vector<int> out;
    const int count = int(objects.size());
    const int n = count < KFzWriterCheck::kSampledPages ? count : KFzWriterCheck::kSampledPages;
    out.reserve(std::size_t(n));
    for (int k = 0; k < n; ++k) {
        const int index =
            count <= KFzWriterCheck::kSampledPages
                ? k
                : int(int64_t(k) * int64_t(count - 1) / int64_t(KFzWriterCheck::kSampledPages - 1));
        out.push_back(objects[std::size_t(index)]);
    }
    return out;
}

} // namespace

std::vector<int> KFzWriterCheck::pageObjects(KFzDocument& document)
{
    const int count = document.pageCount();
    std::vector<int> out(std::size_t(count), 0);
    // The pages opening read from the bytes are not parsed again: only the nodes are.
    const std::vector<int>& parents = document.scannedParents();
    const KnownPages known{parents.data(), parents.size()};
    if (count == 0 || !followTree(document, count, nullptr, out.data(), known))
        return std::vector<int>();
    return out;
}

KFzPageDigest::Sample KFzWriterCheck::sample(KFzDocument& document, const std::vector<int>& objects)
{
    KFzPageDigest::Sample s;
    s.streams = KFzPageDigest::Streams::Raw;
    s.pages = sampledObjects(objects); // object numbers here
    s.digests = KFzPageDigest::objectDigests(document, s.pages, s.streams);
    return s;
}

bool KFzWriterCheck::verify(const QString& path, int pages, const QByteArray& password,
                            const std::vector<int>& objects, const KFzPageDigest::Sample& expected,
                            const Kept& kept)
{
    if (pages <= 0 || int(objects.size()) != pages)
        return false;
    std::unique_ptr<KFzDocument> written = KFzDocument::open(path, password);
    fz_context* ctx = KFzContext::get();
    if (written->wasRepaired() || !written->hasCatalog())
        throw KFzError(FZ_ERROR_GENERIC, "the file written is damaged");
    // An update's original bytes must be the file's as it was opened, where they are at hand;
    // where they differ, or an entry into them misses (the original's own damage), the
    // thorough check says what is wrong.
    if (kept.bytes &&
        (kept.length != (unsigned long long)kept.bytes->size() || !beginsWith(path, *kept.bytes)))
        return false;
    std::vector<Placed> where;
    const Table table = tableHolds(ctx, written->get(), path, kept.length, &where);
    if (table == Table::Damaged)
        throw KFzError(FZ_ERROR_GENERIC, "the file written is damaged");
    if (table == Table::KeptEntryMisses)
        return false;
    if (written->pageCount() != pages)
        throw KFzError(FZ_ERROR_GENERIC, QStringLiteral("the file written has %1 of the %2 pages")
                                             .arg(written->pageCount())
                                             .arg(pages)
                                             .toStdString());
    const int root = rootNodeNumber(ctx, written->get());
    if (root <= 0 || !rawTreeHolds(path, where, root, pages, objects.data())) {
        std::vector<int> found(objects.size(), 0);
        if (!followTree(*written, pages, objects.data(), found.data(), KnownPages(), true))
            return false;
    }
    const std::vector<QByteArray> got =
        KFzPageDigest::objectDigests(*written, expected.pages, expected.streams);
    if (written->wasRepaired())
        throw KFzError(FZ_ERROR_GENERIC, "the file written is damaged");
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] == expected.digests[i])
            continue;
        int page = 0;
        while (page < pages && objects[std::size_t(page)] != expected.pages[i])
            ++page;
        throw KFzError(FZ_ERROR_GENERIC,
                       QStringLiteral("page %1 of the file written does not show what the "
                                      "document shows (its content or resources differ)")
                           .arg(page + 1)
                           .toStdString());
    }
    return true;
}
