// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzdocument.h"

#include "kfileoutput.h"
#include "kfzcontext.h"
#include "kfzerror.h"
#include "kfzfullwriter.h"
#include "kfzpagetree.h"
#include "kfzpagewalk_p.h"
#include "kfzwritercheck_p.h"

#include <QFile>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

// Inside every fz_try below only C calls run and only plain C values live: a longjmp out of the
// block must not skip a destructor. Results are turned into Qt values after the block.

namespace {

// Counts the page leaves under `node`, giving up past `limit`; marks guard against cycles.
int countPageLeaves(fz_context* ctx, pdf_obj* node, int limit, int depth)
{
    if (depth > 64 || pdf_mark_obj(ctx, node))
        return 0; // a cycle, or deeper than any real tree
    int count = 0;
    fz_var(count);
    fz_try(ctx)
    {
        pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        if (pdf_name_eq(ctx, type, PDF_NAME(Pages)) || (!type && pdf_is_array(ctx, kids))) {
            const int n = pdf_array_len(ctx, kids);
            for (int i = 0; i < n && count <= limit; ++i)
                count +=
                    countPageLeaves(ctx, pdf_array_get(ctx, kids, i), limit - count, depth + 1);
        } else if (pdf_is_dict(ctx, node)) {
            count = 1;
        }
    }
    fz_always(ctx)
    {
        pdf_unmark_obj(ctx, node);
    }
    fz_catch(ctx) {}
    return count;
}

// A damaged /Count can claim billions of pages, and every page would be looked for. Each page is
// an object, so a count above the number of objects is a lie: the real leaves are counted and
// the count is corrected in memory (the file is not touched).
void correctImplausiblePageCount(fz_context* ctx, pdf_document* doc)
{
    fz_try(ctx)
    {
        const int declared = pdf_count_pages(ctx, doc);
        const int objects = pdf_xref_len(ctx, doc);
        if (declared > objects || declared < 0) {
            pdf_obj* root = kfzPageTreeRoot(ctx, doc);
            const int real = countPageLeaves(ctx, root, objects, 0);
            fz_warn(ctx, "the page tree claims %d pages but holds %d", declared, real);
            pdf_dict_put_int(ctx, root, PDF_NAME(Count), real);
        }
    }
    fz_catch(ctx) {}
}

} // namespace

namespace {

// A file read through a 16 KB buffer with pread. MuPDF's own file stream reads 4 KB after
// every seek, and parsing seeks to each object: a 20,000-page file took 16,000 reads. A seek
// into what the buffer holds moves the read pointer only (a larger buffer costs more than it
// saves on trees whose objects lie all over the file). `pos` stays the file offset of `wp`.
struct BufferedFile
{
    FILE* file; // opened as MuPDF's own stream opens it; read with pread on its descriptor
    int fd;
    int64_t start; // file offset of buffer[0]
    unsigned char buffer[16 * 1024];
};

int nextBuffered(fz_context* ctx, fz_stream* stm, size_t)
{
    BufferedFile* f = static_cast<BufferedFile*>(stm->state);
    ssize_t n;
    do
        n = pread(f->fd, f->buffer, sizeof f->buffer, off_t(stm->pos));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", strerror(errno));
    f->start = stm->pos;
    stm->rp = f->buffer;
    stm->wp = f->buffer + n;
    stm->pos += n;
    if (n == 0)
        return EOF;
    return *stm->rp++;
}

void seekBuffered(fz_context* ctx, fz_stream* stm, int64_t offset, int whence)
{
    BufferedFile* f = static_cast<BufferedFile*>(stm->state);
    if (whence == SEEK_CUR) {
        offset += fz_tell(ctx, stm);
    } else if (whence == SEEK_END) {
        struct stat st;
        if (fstat(f->fd, &st) != 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", strerror(errno));
        offset += int64_t(st.st_size);
    }
    if (offset < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek to a negative offset");
    if (stm->wp && offset >= f->start && offset <= f->start + (stm->wp - f->buffer)) {
        stm->rp = f->buffer + (offset - f->start);
        return;
    }
    f->start = offset;
    stm->pos = offset;
    stm->rp = stm->wp = f->buffer;
}

void dropBuffered(fz_context* ctx, void* state)
{
    BufferedFile* f = static_cast<BufferedFile*>(state);
    fclose(f->file);
    fz_free(ctx, f);
}

// Throws through MuPDF (inside fz_try) when the file cannot be opened.
fz_stream* openBufferedFile(fz_context* ctx, const char* name)
{
    FILE* file = fopen(name, "rbe");
    if (!file)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open file '%s': %s", name, strerror(errno));
    BufferedFile* f = nullptr;
    fz_try(ctx)
    {
        f = static_cast<BufferedFile*>(fz_malloc(ctx, sizeof(BufferedFile)));
    }
    fz_catch(ctx)
    {
        fclose(file);
        fz_rethrow(ctx);
    }
    f->file = file;
    f->fd = fileno(file);
    f->start = 0;
    fz_stream* stm = fz_new_stream(ctx, f, nextBuffered, dropBuffered); // drops f on failure
    stm->seek = seekBuffered;
    return stm;
}

// 0 when `doc` is readable (not encrypted, or the empty password or `password` opens it).
int authenticate(fz_context* ctx, pdf_document* doc, const char* password)
{
    if (!pdf_needs_password(ctx, doc) || pdf_authenticate_password(ctx, doc, ""))
        return 0;
    return password && *password && pdf_authenticate_password(ctx, doc, password) ? 0 : 1;
}

} // namespace

std::unique_ptr<KFzDocument> KFzDocument::adoptOpened(pdf_document* doc, bool locked,
                                                      const QByteArray& password)
{
    fz_context* ctx = KFzContext::get();
    if (locked) {
        pdf_drop_document(ctx, doc);
        throw KFzPasswordError(!password.isEmpty());
    }
    correctImplausiblePageCount(ctx, doc);
    std::unique_ptr<KFzDocument> out(new KFzDocument(doc));
    out->m_password = password;
    return out;
}

std::unique_ptr<KFzDocument> KFzDocument::open(const QString& path, const QByteArray& password)
{
    fz_context* ctx = KFzContext::get();
    const QByteArray name = QFile::encodeName(path);
    const char* cname = name.constData();
    const char* secret = password.constData();
    fz_stream* stream = nullptr;
    pdf_document* doc = nullptr;
    int locked = 0;
    fz_var(stream);
    fz_var(doc);
    fz_try(ctx)
    {
        stream = openBufferedFile(ctx, cname);
        doc = pdf_open_document_with_stream(ctx, stream);
        locked = authenticate(ctx, doc, secret);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx)
    {
        pdf_drop_document(ctx, doc);
        KFzError::throwCaught(ctx);
    }
    return adoptOpened(doc, locked != 0, password);
}

std::unique_ptr<KFzDocument> KFzDocument::openMemory(const QByteArray& bytes,
                                                     const QByteArray& password)
{
    fz_context* ctx = KFzContext::get();
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t length = size_t(bytes.size());
    const char* secret = password.constData();
    fz_stream* stream = nullptr;
    pdf_document* doc = nullptr;
    int locked = 0;
    fz_var(stream);
    fz_var(doc);
    fz_try(ctx)
    {
        stream = fz_open_memory(ctx, data, length);
        doc = pdf_open_document_with_stream(ctx, stream);
        locked = authenticate(ctx, doc, secret);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx)
    {
        pdf_drop_document(ctx, doc);
        KFzError::throwCaught(ctx);
    }
    std::unique_ptr<KFzDocument> out = adoptOpened(doc, locked != 0, password);
    out->m_bytes = bytes;
    return out;
}

std::unique_ptr<KFzDocument> KFzDocument::create()
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = nullptr;
    fz_try(ctx)
    {
        doc = pdf_create_document(ctx);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return std::unique_ptr<KFzDocument>(new KFzDocument(doc));
}

KFzDocument::~KFzDocument()
{
    // Dropping never throws; any thread's clone will do.
    try {
        pdf_drop_document(KFzContext::get(), m_doc);
    } catch (const KFzError&) {
    }
}

int KFzDocument::pageCount()
{
    fz_context* ctx = KFzContext::get();
    int count = 0;
    fz_try(ctx)
    {
        count = pdf_count_pages(ctx, m_doc);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    // The root's /Count as written; a damaged file can say anything, a repair can bring it back.
    return std::max(count, 0);
}

namespace {

// The page map makes each lookup constant time; without it a flat tree of many pages costs
// quadratic time (9 s for 20,000 pages). A damaged tree may refuse the map.
bool loadPageMap(fz_context* ctx, pdf_document* doc)
{
    if (!kfzPageTreeIsShallow(ctx, doc))
        return false;
    int ok = 0;
    fz_var(ok);
    fz_try(ctx)
    {
        pdf_load_page_tree(ctx, doc);
        ok = 1;
    }
    fz_catch(ctx) {}
    return ok != 0;
}

// MuPDF 1.21's pdf_lookup_page_obj leaks a reference on every call while the page map is
// loaded, so the map is read here directly: entry `index` as a new reference, or null when the
// map has no object for it, and its object number in `num`. Later versions keep objects in the
// map.
template <class Map>
pdf_obj* keepMappedPage(fz_context* ctx, pdf_document* doc, Map map, int index, int* num)
{
    if (index >= doc->map_page_count)
        return nullptr;
    if constexpr (std::is_same_v<Map, int*>) {
        // The object loaded is the dictionary itself, which carries no number of its own.
        *num = map[index];
        return map[index] > 0 ? pdf_load_object(ctx, doc, map[index]) : nullptr;
    } else {
        *num = pdf_to_num(ctx, map[index]);
        return pdf_keep_obj(ctx, map[index]);
    }
}

fz_rect transformedBox(fz_context* ctx, pdf_obj* page)
{
    fz_rect box;
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, page, &box, &ctm);
    return fz_transform_rect(box, ctm);
}

// One page's box and object number through the map; false when the map has no object for the
// page.
bool mappedPageBox(fz_context* ctx, pdf_document* doc, int index, fz_rect* out, int* num)
{
    pdf_obj* page = nullptr;
    int found = 0;
    fz_var(page);
    fz_var(found);
    fz_try(ctx)
    {
        page = keepMappedPage(ctx, doc, doc->fwd_page_map, index, num);
        if (page) {
            *out = transformedBox(ctx, page);
            found = 1;
        }
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        *out = fz_empty_rect;
    }
    return found != 0;
}

// The box of a page found by walking the tree (only without the map: see above).
void walkedPageBox(fz_context* ctx, pdf_obj* page, fz_rect* out, int* num)
{
    *out = fz_empty_rect;
    *num = 0;
    if (!page)
        return;
    fz_try(ctx)
    {
        *num = pdf_to_num(ctx, page);
        *out = transformedBox(ctx, page);
    }
    fz_catch(ctx)
    {
        *out = fz_empty_rect;
    }
}

} // namespace

QVector<QRectF> KFzDocument::allPageBounds(int* unreadable, std::vector<int>* objects,
                                           std::vector<QSizeF>* sizes,
                                           std::vector<int>* generations)
{
    const int count = pageCount();
    fz_context* ctx = KFzContext::get();
    std::vector<fz_rect> rects;
    std::vector<int> nums;
    std::vector<int> unmapped;
    KFzPageScan scan;
    if (generations)
        generations->clear();
    if (kfzScanSoundPageTree(ctx, m_doc, count, m_bytes.isEmpty() ? nullptr : m_bytes.constData(),
                             std::size_t(m_bytes.size()), &scan)) {
        // The common case: one pass reads every page once, no page map is built.
        m_scannedParents.assign(std::size_t(std::max(pdf_xref_len(ctx, m_doc), 0)), 0);
        for (std::size_t i = 0; i < scan.nums.size(); ++i)
            if (scan.nums[i] > 0 && std::size_t(scan.nums[i]) < m_scannedParents.size())
                m_scannedParents[std::size_t(scan.nums[i])] = scan.rawParents[i];
        m_scannedRepaired = wasRepaired();
        rects = std::move(scan.boxes);
        nums = std::move(scan.nums);
        if (generations)
            *generations = std::move(scan.gens);
    } else {
        m_scannedParents = std::vector<int>();
        // A damaged tree: the page map where MuPDF can build it, the walk for what it misses.
        rects.assign(std::size_t(count), fz_empty_rect);
        nums.assign(std::size_t(count), 0);
        if (loadPageMap(ctx, m_doc)) {
            for (int i = 0; i < count; ++i)
                if (!mappedPageBox(ctx, m_doc, i, &rects[std::size_t(i)], &nums[std::size_t(i)]))
                    unmapped.push_back(i);
            pdf_drop_page_tree(ctx, m_doc);
        } else {
            for (int i = 0; i < count; ++i)
                unmapped.push_back(i);
        }
    }
    if (!unmapped.empty()) {
        const std::vector<pdf_obj*> walked = kfzWalkPageTree(ctx, m_doc, count);
        for (int i : unmapped)
            walkedPageBox(ctx, walked[std::size_t(i)], &rects[std::size_t(i)],
                          &nums[std::size_t(i)]);
    }
    if (objects)
        *objects = std::move(nums);
    if (sizes) {
        sizes->clear();
        sizes->reserve(rects.size());
        for (const fz_rect& r : rects)
            sizes->push_back(fz_is_empty_rect(r) || fz_is_infinite_rect(r)
                                 ? QSizeF(612, 792)
                                 : QSizeF(r.x1 - r.x0, r.y1 - r.y0));
    }

    int bad = 0;
    QVector<QRectF> result;
    result.reserve(count);
    for (const fz_rect& r : rects) {
        if (fz_is_empty_rect(r) || fz_is_infinite_rect(r)) {
            ++bad;
            result << QRectF(0, 0, 612, 792);
        } else {
            result << QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
        }
    }
    if (unreadable)
        *unreadable = bad;
    return result;
}

const std::vector<int>& KFzDocument::scannedParents()
{
    if (!m_scannedParents.empty() && wasRepaired() != m_scannedRepaired)
        m_scannedParents = std::vector<int>();
    return m_scannedParents;
}

void KFzDocument::dropSupersededCopies()
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = m_doc;
    // MuPDF's update section is one subsection from object 0; anything else is left alone.
    if (doc->num_incremental_sections < 1 || doc->xref_base != 0 || doc->num_xref_sections < 2)
        return;
    const pdf_xref_subsec* top = doc->xref_sections[0].subsec;
    if (!top || top->next || top->start != 0)
        return;
    for (int x = 1; x < doc->num_xref_sections; ++x) {
        for (pdf_xref_subsec* sub = doc->xref_sections[x].subsec; sub; sub = sub->next) {
            for (int i = 0; i < sub->len; ++i) {
                const int num = sub->start + i;
                pdf_xref_entry* entry = &sub->table[i];
                if (!entry->obj || num < 0 || num >= top->len || !top->table[num].type ||
                    top->table[num].obj == entry->obj || pdf_obj_refs(ctx, entry->obj) != 1)
                    continue;
                pdf_drop_obj(ctx, entry->obj); // never throws
                entry->obj = nullptr;
            }
        }
    }
}

void KFzDocument::releaseFreedMemory(int pages)
{
#if defined(__GLIBC__)
    if (pages >= kTrimmedPages)
        malloc_trim(0);
#else
    (void)pages;
#endif
}

int KFzDocument::loadedObjects()
{
    // Every section's entries: what an update supersedes counts while MuPDF keeps it.
    int loaded = 0;
    for (int x = 0; x < m_doc->num_xref_sections; ++x)
        for (const pdf_xref_subsec* sub = m_doc->xref_sections[x].subsec; sub; sub = sub->next)
            for (int i = 0; i < sub->len; ++i)
                loaded += sub->table[i].obj ? 1 : 0;
    return loaded;
}

QByteArray KFzDocument::firstFileId()
{
    fz_context* ctx = KFzContext::get();
    const char* bytes = nullptr;
    size_t length = 0;
    fz_try(ctx)
    {
        pdf_obj* ids = pdf_dict_get(ctx, pdf_trailer(ctx, m_doc), PDF_NAME(ID));
        pdf_obj* first = pdf_array_get(ctx, ids, 0);
        if (pdf_is_string(ctx, first)) {
            bytes = pdf_to_str_buf(ctx, first);
            length = pdf_to_str_len(ctx, first);
        }
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    // The bytes belong to the trailer object, which lives as long as the document.
    return bytes ? QByteArray(bytes, int(length)) : QByteArray();
}

std::uint32_t KFzDocument::permissionFlags()
{
    fz_context* ctx = KFzContext::get();
    int flags = 0;
    fz_try(ctx)
    {
        flags = pdf_document_permissions(ctx, m_doc);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return static_cast<std::uint32_t>(flags);
}

bool KFzDocument::hasCatalog()
{
    fz_context* ctx = KFzContext::get();
    int found = 0;
    fz_try(ctx)
    {
        pdf_obj* root = kfzCatalog(ctx, m_doc);
        found = pdf_is_dict(ctx, root) && pdf_is_dict(ctx, kfzPageTreeRoot(ctx, m_doc));
    }
    fz_catch(ctx)
    {
        found = 0;
    }
    return found != 0;
}

bool KFzDocument::wasRepaired()
{
    fz_context* ctx = KFzContext::get();
    int repaired = 0;
    fz_try(ctx)
    {
        repaired = pdf_was_repaired(ctx, m_doc);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return repaired != 0;
}

namespace {

// Writes every stream's indirect /Length into the stream's dictionary as the number it names,
// and drops one that names no number. MuPDF's garbage collection does the same, but puts in
// whatever the reference resolves to: a stream whose /Length names itself then holds itself,
// and the marking that follows recurses until the stack runs out. The writer works out every
// stream's length again anyway.
void bakeStreamLengths(fz_context* ctx, pdf_document* doc)
{
    const int count = pdf_xref_len(ctx, doc);
    for (int num = 1; num < count; ++num) {
        pdf_obj* obj = nullptr;
        fz_var(obj);
        fz_try(ctx)
        {
            if (pdf_obj_num_is_stream(ctx, doc, num)) {
                obj = pdf_load_object(ctx, doc, num);
                pdf_obj* length = pdf_dict_get(ctx, obj, PDF_NAME(Length));
                if (pdf_is_indirect(ctx, length)) {
                    pdf_obj* value = pdf_resolve_indirect(ctx, length);
                    if (pdf_is_number(ctx, value))
                        pdf_dict_put_int(ctx, obj, PDF_NAME(Length), pdf_to_int64(ctx, value));
                    else
                        pdf_dict_del(ctx, obj, PDF_NAME(Length));
                }
            }
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, obj);
        }
        fz_catch(ctx)
        {
            // An object that does not load is left to the writer, which drops it.
        }
    }
}

// Puts null in place of every object of a repaired file that does not parse. MuPDF's readers
// already take such an object as null (and warn), but its writer loads every object and gives
// up on the first that fails, so the document, though it opens and can be worked on, could
// never be written. Its pages and everything else that reads are kept. Runs inside the
// caller's fz_try, so it holds nothing a throw would leak.
void nullUnreadableObjects(fz_context* ctx, pdf_document* doc)
{
    const int count = pdf_xref_len(ctx, doc);
    // Object 0 heads the free list; the writer loads every object listed in an object stream,
    // so a damaged table that puts 0 in one stops it.
    if (count > 0) {
        pdf_xref_entry* head = pdf_get_xref_entry_no_null(ctx, doc, 0);
        if (head->type != 'f') {
            head->type = 'f';
            head->ofs = 0;
            head->gen = 65535;
            head->num = 0;
        }
    }
    for (int num = 1; num < count; ++num) {
        int unreadable = 0;
        fz_var(unreadable);
        fz_try(ctx)
        {
            const pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, doc, num);
            if (entry->type == 'n' || entry->type == 'o')
                pdf_drop_obj(ctx, pdf_load_object(ctx, doc, num));
        }
        fz_catch(ctx)
        {
            if (fz_caught(ctx) == FZ_ERROR_MEMORY)
                fz_rethrow(ctx);
            unreadable = 1;
        }
        if (unreadable) {
            fz_warn(ctx, "object %d cannot be read and is written as null", num);
            pdf_update_object(ctx, doc, num, PDF_NULL);
        }
    }
}

// An unbuffered, seekable fz_output into an fz_buffer that can also be read back, as MuPDF's
// writer wants (it looks at what precedes an update, and goes back to patch what it wrote).
struct BufferOutput
{
    fz_buffer* buffer;
    size_t pos;
};

void bufferWrite(fz_context* ctx, void* state, const void* data, size_t n)
{
    auto* s = static_cast<BufferOutput*>(state);
    fz_buffer* b = s->buffer;
    if (s->pos == b->len) {
        fz_append_data(ctx, b, data, n);
    } else {
        if (s->pos + n > b->len) {
            fz_resize_buffer(ctx, b, s->pos + n);
            b->len = s->pos + n;
        }
        memcpy(b->data + s->pos, data, n);
    }
    s->pos += n;
}

int64_t bufferTell(fz_context*, void* state)
{
    return int64_t(static_cast<BufferOutput*>(state)->pos);
}

void bufferSeek(fz_context* ctx, void* state, int64_t offset, int whence)
{
    auto* s = static_cast<BufferOutput*>(state);
    const int64_t base = whence == SEEK_CUR   ? int64_t(s->pos)
                         : whence == SEEK_END ? int64_t(s->buffer->len)
                                              : 0;
    const int64_t to = base + offset;
    if (to < 0 || to > int64_t(s->buffer->len))
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek outside the written data");
    s->pos = size_t(to);
}

void bufferTruncate(fz_context*, void* state)
{
    auto* s = static_cast<BufferOutput*>(state);
    s->buffer->len = s->pos;
}

fz_stream* bufferAsStream(fz_context* ctx, void* state)
{
    return fz_open_buffer(ctx, static_cast<BufferOutput*>(state)->buffer);
}

fz_output* newBufferOutput(fz_context* ctx, BufferOutput* state)
{
    fz_output* out = fz_new_output(ctx, 0, state, bufferWrite, nullptr, nullptr);
    out->tell = bufferTell;
    out->seek = bufferSeek;
    out->as_stream = bufferAsStream;
    out->truncate = bufferTruncate;
    return out;
}

// The document's state as a full rewrite by MuPDF's writer, without garbage collection, onto
// `out`, which the caller closes and drops: for documents no update can be appended to.
void writeState(fz_context* ctx, pdf_document* doc, fz_output* out)
{
    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 0;
    options.do_pretty = 0;
    options.do_ascii = 0;
    options.do_compress = 0;
    options.do_compress_images = 0;
    options.do_compress_fonts = 0;
    options.do_decompress = 0;
    options.do_garbage = 0;
    options.do_linear = 0;
    options.do_clean = 0;
    options.do_sanitize = 0;
    options.do_appearance = 0;
    // MuPDF's writer loses the encryption of what it rewrites in some layouts; what it
    // decrypts is right in all of them. Such a copy opens with any password.
    options.do_encrypt = PDF_ENCRYPT_NONE;
    if (doc->repair_attempted)
        nullUnreadableObjects(ctx, doc);
    pdf_write_document(ctx, doc, out, &options);
}

} // namespace

namespace {

// `bytes` into the file at `path`, through the same buffered output as MuPDF's writer.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    fz_context* ctx = KFzContext::get();
    const QByteArray name = QFile::encodeName(path);
    const char* cname = name.constData();
    const char* data = bytes.constData();
    const size_t size = size_t(bytes.size());
    const size_t piece = 16 * 1024;
    fz_output* out = nullptr;
    fz_var(out);
    fz_try(ctx)
    {
        out = KFileOutput::open(ctx, cname);
        for (size_t at = 0; at < size; at += piece)
            fz_write_data(ctx, out, data + at, size - at < piece ? size - at : piece);
        fz_close_output(ctx, out);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

} // namespace

bool KFzDocument::canWriteIncrementally()
{
    fz_context* ctx = KFzContext::get();
    int can = 0;
    fz_try(ctx)
    {
        can = m_doc->file && !m_doc->repair_attempted && pdf_can_be_saved_incrementally(ctx, m_doc);
        can = can && KFzFullWriter::canAppendUpdate(*this);
    }
    fz_catch(ctx)
    {
        can = 0;
    }
    return can != 0;
}

void KFzDocument::writeCurrentState(const QString& path, int pages,
                                    const std::vector<int>& pageObjects)
{
    const bool incremental = canWriteIncrementally();
    // A full rewrite by MuPDF's writer would lose the encryption.
    if (!incremental && isEncrypted()) {
        writeCollected(path, false, pages, Security::Keep, pageObjects);
        return;
    }
    // Taken before writing: a full rewrite of a repaired document nulls what does not parse,
    // which the sample already reads as null.
    const bool checked = pages >= 0;
    if (incremental) {
        // Streamed to the file: the update is never held whole. It keeps every number and
        // carries every stream's data as it stands.
        unsigned long long kept = 0;
        if (m_doc->num_incremental_sections == 0 && !m_bytes.isEmpty()) {
            writeBytes(path, m_bytes);
            kept = (unsigned long long)m_bytes.size();
        } else {
            kept = KFzFullWriter::appendUpdate(*this, path);
        }
        if (checked)
            verifyNumbered(path, pages, kept, pageObjects);
        return;
    }
    const KFzPageDigest::Sample expected =
        checked ? KFzPageDigest::sample(*this) : KFzPageDigest::Sample();
    fz_context* ctx = KFzContext::get();
    const QByteArray name = QFile::encodeName(path);
    const char* cname = name.constData();
    fz_output* out = nullptr;
    fz_var(out);
    fz_try(ctx)
    {
        out = KFileOutput::open(ctx, cname);
        writeState(ctx, m_doc, out);
        fz_close_output(ctx, out);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    if (checked)
        verifyWritten(path, pages, true, -1, m_password, &expected);
}

QByteArray KFzDocument::currentStateBytes()
{
    // Nothing changed since opening (every change opens an incremental section): the state is
    // the bytes it was opened from.
    if (!m_bytes.isEmpty() && m_doc->num_incremental_sections == 0 && !m_doc->repair_attempted)
        return m_bytes;
    if (canWriteIncrementally())
        return KFzFullWriter::updateBytes(*this);
    fz_context* ctx = KFzContext::get();
    fz_buffer* bytes = nullptr;
    fz_output* out = nullptr;
    BufferOutput state{nullptr, 0};
    fz_var(bytes);
    fz_var(out);
    fz_try(ctx)
    {
        bytes = fz_new_buffer(ctx, 1024 * 1024);
        state.buffer = bytes;
        out = newBufferOutput(ctx, &state);
        writeState(ctx, m_doc, out);
        fz_close_output(ctx, out);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, bytes);
        KFzError::throwCaught(ctx);
    }
    QByteArray result;
    try {
        result = QByteArray(reinterpret_cast<const char*>(bytes->data), int(bytes->len));
    } catch (...) {
        fz_drop_buffer(ctx, bytes);
        throw;
    }
    fz_drop_buffer(ctx, bytes);
    return result;
}

bool KFzDocument::isEncrypted() const
{
    return m_doc->crypt != nullptr;
}

void KFzDocument::writeFull(const QString& path, bool compact, Security security)
{
    if (isEncrypted() && security == Security::Keep)
        throw KFzError(FZ_ERROR_GENERIC,
                       "MuPDF cannot rewrite an encrypted file and keep its encryption");
    fz_context* ctx = KFzContext::get();
    const QByteArray name = QFile::encodeName(path);
    const char* cname = name.constData();
    pdf_write_options options = pdf_default_write_options;
    options.do_incremental = 0;
    // Compact renumbers the objects but does not merge duplicates (level 3): that pass compares
    // objects pairwise and took a minute on a 20,000-page file.
    options.do_garbage = compact ? 2 : 1;
    options.do_compress = compact ? 1 : 0;
    options.do_compress_fonts = compact ? 1 : 0;
    options.do_compress_images = compact ? 1 : 0;
    // Decrypting is what MuPDF's writer does right in every layout.
    options.do_encrypt = PDF_ENCRYPT_NONE;
    // MuPDF's writer marks what it keeps recursively, through the page tree too.
    if (!kfzPageTreeIsShallow(ctx, m_doc))
        throw KFzError(FZ_ERROR_GENERIC, "the page tree is nested too deeply to be written");
    fz_output* out = nullptr;
    fz_var(out);
    fz_try(ctx)
    {
        bakeStreamLengths(ctx, m_doc);
        out = KFileOutput::open(ctx, cname);
        pdf_write_document(ctx, m_doc, out, &options);
        fz_close_output(ctx, out);
    }
    fz_always(ctx)
    {
        fz_drop_output(ctx, out);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

void KFzDocument::writeCollected(const QString& path, bool compact, int pages, Security security,
                                 const std::vector<int>& pageObjects)
{
    // MuPDF's writer drops the encryption of objects it renumbers, of objects from object
    // streams and of linearized files, or copies their encrypted bytes into a file that says it
    // is not encrypted. An encrypted document is therefore always written by KFzFullWriter,
    // which keeps object numbers, copies encrypted bytes only where they stay valid and
    // encrypts everything else with the file's own key.
    const bool keepEncryption = isEncrypted() && security == Security::Keep;
    const bool checked = pages >= 0;
    // Unchanged objects are copied as they are, object streams too, and what nothing reaches is
    // left out: the fastest sound rewrite, compact or not. Where the copy cannot be made,
    // garbage collection renumbers and drops objects, on a copy so that this document keeps
    // them.
    if (keepEncryption || !isEncrypted()) {
        if (KFzFullWriter::write(*this, path)) {
            if (checked)
                verifyNumbered(path, pages, 0, pageObjects);
            return;
        }
    }
    std::unique_ptr<KFzDocument> copy = openMemory(currentStateBytes(), m_password);
    // Garbage collection writes a reference to a null object as null, which MuPDF's own page
    // lookup cannot get past: such a page becomes an empty one first.
    const bool replaced = KFzPageTree::replaceUnreadablePages(*copy);
    const bool repaired = wasRepaired();
    int found = -1;
    if (replaced || repaired) {
        const std::vector<int> nums = KFzPageTree::pageObjectNumbers(*copy);
        found = int(std::count_if(nums.begin(), nums.end(), [](int n) { return n > 0; }));
    }
    // What the file must show: this document's pages, or the copy's where pages were replaced
    // by empty ones or a repair stands between the two. Taken before writing changes the copy.
    const KFzPageDigest::Sample expected =
        checked ? KFzPageDigest::sample(replaced || repaired ? *copy : *this)
                : KFzPageDigest::Sample();
    if (keepEncryption) {
        // A repaired document's copy is decrypted (see writeState): it cannot give the file
        // its encryption back.
        if (!copy->isEncrypted() || !KFzFullWriter::write(*copy, path))
            throw KFzError(FZ_ERROR_GENERIC,
                           canWriteIncrementally()
                               ? "this encrypted file cannot be rewritten with its encryption: "
                                 "an object in it cannot be read; save it as an update of the "
                                 "original file (incremental save) instead"
                               : "this encrypted file is damaged and cannot be rewritten with "
                                 "its encryption; decrypt it first (qpdf --decrypt) and work "
                                 "on that copy");
        if (checked)
            verifyWritten(path, pages, repaired, found, m_password, &expected);
        return;
    }
    copy->writeFull(path, compact, Security::Remove);
    if (checked)
        verifyWritten(path, pages, repaired, found, isEncrypted() ? QByteArray() : m_password,
                      &expected);
}

KFzDocument::NoRepair::NoRepair(KFzDocument& document)
    : m_doc(document.get()), m_saved(document.get()->repair_attempted)
{
    m_doc->repair_attempted = 1;
}

KFzDocument::NoRepair::~NoRepair()
{
    m_doc->repair_attempted = m_saved;
}

namespace {
KFzDocument::WrittenFileHook writtenFileHook = nullptr;
}

void KFzDocument::setWrittenFileHook(WrittenFileHook hook)
{
    writtenFileHook = hook;
}

std::vector<int> KFzDocument::checkedPageObjects()
{
    // KFzWriterCheck::pageObjects reads every kid to tell pages from nodes, and MuPDF keeps
    // every page it parses for the document's life: some 400 bytes a page, 0.4 GB for a million.
    // The scan reads pages MuPDF has not loaded from the file's bytes and leaves them unloaded.
    fz_context* ctx = KFzContext::get();
    KFzPageScan scan;
    if (kfzScanSoundPageTree(ctx, m_doc, pageCount(),
                             m_bytes.isEmpty() ? nullptr : m_bytes.constData(),
                             std::size_t(m_bytes.size()), &scan))
        return std::move(scan.nums);
    return KFzWriterCheck::pageObjects(*this);
}

void KFzDocument::verifyNumbered(const QString& path, int pages, unsigned long long kept,
                                 const std::vector<int>& pageObjects)
{
    if (writtenFileHook)
        writtenFileHook(path);
    releaseFreedMemory(pages); // what the writer held
    const std::vector<int> objects =
        int(pageObjects.size()) == pages ? pageObjects : checkedPageObjects();
    if (!objects.empty()) {
        const KFzPageDigest::Sample expected = KFzWriterCheck::sample(*this, objects);
        KFzWriterCheck::Kept original;
        original.length = kept;
        original.bytes = kept > 0 && !m_bytes.isEmpty() ? &m_bytes : nullptr;
        if (KFzWriterCheck::verify(path, pages, m_password, objects, expected, original))
            return;
    }
    // Every stream's data is written as it stands (decrypted, still filtered).
    const KFzPageDigest::Sample expected =
        KFzPageDigest::sample(*this, KFzPageDigest::Streams::Raw);
    checkWritten(path, pages, false, -1, m_password, &expected);
}

void KFzDocument::verifyWritten(const QString& path, int pages, bool everyPage, int found,
                                const QByteArray& password, const KFzPageDigest::Sample* expected)
{
    if (writtenFileHook)
        writtenFileHook(path);
    checkWritten(path, pages, everyPage, found, password, expected);
}

void KFzDocument::checkWritten(const QString& path, int pages, bool everyPage, int found,
                               const QByteArray& password, const KFzPageDigest::Sample* expected)
{
    std::unique_ptr<KFzDocument> written = open(path, password);
    std::vector<int> nums;
    const int count = everyPage || found >= 0 ? written->allPageBounds(nullptr, &nums).size()
                                              : written->pageCount();
    const int foundWritten =
        int(std::count_if(nums.begin(), nums.end(), [](int n) { return n > 0; }));
    // Asked after the pages were looked at: a repair happens when MuPDF meets the damage. A
    // file without a catalog or page tree counts no page and needs no repair, yet is no PDF
    // anyone opens.
    if (!written->hasCatalog() || written->wasRepaired())
        throw KFzError(FZ_ERROR_GENERIC, "the file written is damaged");
    if (count != pages || foundWritten < found)
        throw KFzError(FZ_ERROR_GENERIC, QStringLiteral("the file written has %1 of the %2 pages")
                                             .arg(found >= 0 ? foundWritten : count)
                                             .arg(pages)
                                             .toStdString());
    if (!expected)
        return;
    std::vector<int> looked;
    std::vector<QByteArray> wanted;
    for (std::size_t i = 0; i < expected->pages.size(); ++i) {
        if (expected->pages[i] < count) {
            looked.push_back(expected->pages[i]);
            wanted.push_back(expected->digests[i]);
        }
    }
    const std::vector<QByteArray> got = KFzPageDigest::digests(*written, looked, expected->streams);
    if (written->wasRepaired())
        throw KFzError(FZ_ERROR_GENERIC, "the file written is damaged");
    for (std::size_t i = 0; i < looked.size(); ++i) {
        if (got[i] != wanted[i])
            throw KFzError(FZ_ERROR_GENERIC,
                           QStringLiteral("page %1 of the file written does not show what the "
                                          "document shows (its content or resources differ)")
                               .arg(looked[i] + 1)
                               .toStdString());
    }
}
