// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzpagedigest.h"

#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzpagewalk_p.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>

// Every object reached from a page is hashed once per document (memo below, plain arrays sized
// before any fz_try, so nothing allocates or destructs inside one). A dictionary's entries are
// combined regardless of their order; a reference counts by what it points to, never by its
// number. A stream's /Length, /Filter, /DecodeParms and /DL describe its encoding, not what it
// holds, and are left out; so is /Parent, which leads back into the page tree.

namespace {

constexpr int kMaxDepth = 64;
constexpr std::size_t kDigestSize = 16;

struct Memo
{
    unsigned char* digests; // kDigestSize bytes per object number
    unsigned char* state;   // 0 not seen, 1 being hashed (a cycle), 2 done
    int count;
    bool raw; // stream data as it stands, with its filters
};

void feedTag(fz_md5* md5, char tag)
{
    const unsigned char c = static_cast<unsigned char>(tag);
    fz_md5_update(md5, &c, 1);
}

void feedBytes(fz_md5* md5, const void* data, std::size_t n)
{
    fz_md5_update_int64(md5, int64_t(n));
    fz_md5_update(md5, static_cast<const unsigned char*>(data), n);
}

bool isWhite(unsigned char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
}

// How much of a stream's data counts: up to an "endstream" that an "endobj" follows, without
// the white space before it. A stream whose /Length is too long reads on into whatever follows
// it in the file, which differs between the file and any rewrite of it (KFzFullWriter ends such
// data at the same place).
std::size_t meaningfulLength(const unsigned char* data, std::size_t n)
{
    static const char keyword[] = "endstream";
    const std::size_t k = sizeof keyword - 1;
    for (const unsigned char* at = data; at && std::size_t(at - data) + k <= n;) {
        at = static_cast<const unsigned char*>(memmem(at, n - std::size_t(at - data), keyword, k));
        if (!at)
            break;
        const unsigned char* p = at + k;
        while (std::size_t(p - data) < n && isWhite(*p))
            ++p;
        if (std::size_t(p - data) + 6 <= n && std::memcmp(p, "endobj", 6) == 0) {
            n = std::size_t(at - data);
            break;
        }
        at += k;
    }
    while (n > 0 && isWhite(data[n - 1]))
        --n;
    return n;
}

// The decoded bytes of stream `num`; a stream that cannot be decoded counts as such. Without
// `tagged` the bytes follow those fed before them as they are (the parts of a page's content).
void feedStreamData(fz_context* ctx, pdf_document* doc, int num, fz_md5* md5, bool tagged = true,
                    bool raw = false)
{
    fz_buffer* data = nullptr;
    fz_var(data);
    fz_try(ctx)
    {
        data =
            raw ? pdf_load_raw_stream_number(ctx, doc, num) : pdf_load_stream_number(ctx, doc, num);
        if (tagged)
            feedTag(md5, 'd');
        fz_md5_update(md5, data->data, meaningfulLength(data->data, data->len));
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, data);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            fz_rethrow(ctx);
        feedTag(md5, 'u');
    }
}

bool leftOut(fz_context* ctx, pdf_obj* key, bool streamDict, bool raw)
{
    if (pdf_name_eq(ctx, key, PDF_NAME(Parent)))
        return true;
    if (streamDict && raw)
        return pdf_name_eq(ctx, key, PDF_NAME(Length));
    return streamDict &&
           (pdf_name_eq(ctx, key, PDF_NAME(Length)) || pdf_name_eq(ctx, key, PDF_NAME(Filter)) ||
            pdf_name_eq(ctx, key, PDF_NAME(DecodeParms)) || pdf_name_eq(ctx, key, PDF_NAME(DL)));
}

void hashValue(fz_context* ctx, pdf_document* doc, Memo* memo, pdf_obj* obj, fz_md5* md5, int depth,
               bool streamDict = false);

void hashReference(fz_context* ctx, pdf_document* doc, Memo* memo, pdf_obj* ref, fz_md5* md5,
                   int depth)
{
    const int num = pdf_to_num(ctx, ref);
    if (num <= 0 || num >= memo->count) {
        hashValue(ctx, doc, memo, pdf_resolve_indirect(ctx, ref), md5, depth + 1);
        return;
    }
    if (memo->state[num] == 1) {
        feedTag(md5, 'c');
        return;
    }
    unsigned char* digest = memo->digests + kDigestSize * std::size_t(num);
    if (memo->state[num] == 0) {
        memo->state[num] = 1;
        fz_md5 own;
        fz_md5_init(&own);
        // Null when the object cannot be read, as MuPDF's readers take it.
        pdf_obj* target = pdf_resolve_indirect(ctx, ref);
        const bool stream = pdf_obj_num_is_stream(ctx, doc, num) != 0;
        hashValue(ctx, doc, memo, target, &own, depth + 1, stream);
        if (stream)
            feedStreamData(ctx, doc, num, &own, true, memo->raw);
        fz_md5_final(&own, digest);
        memo->state[num] = 2;
    }
    feedTag(md5, 'r');
    fz_md5_update(md5, digest, kDigestSize);
}

void hashValue(fz_context* ctx, pdf_document* doc, Memo* memo, pdf_obj* obj, fz_md5* md5, int depth,
               bool streamDict)
{
    if (depth > kMaxDepth) {
        feedTag(md5, 'D');
    } else if (!obj || pdf_is_null(ctx, obj)) {
        feedTag(md5, 'n');
    } else if (pdf_is_indirect(ctx, obj)) {
        hashReference(ctx, doc, memo, obj, md5, depth);
    } else if (pdf_is_bool(ctx, obj)) {
        feedTag(md5, pdf_to_bool(ctx, obj) ? 'T' : 'F');
    } else if (pdf_is_number(ctx, obj)) {
        // A whole real and an integer are the same number (writers print 612.0 as 612).
        const double value =
            pdf_is_int(ctx, obj) ? double(pdf_to_int64(ctx, obj)) : double(pdf_to_real(ctx, obj));
        const int64_t whole = int64_t(value);
        if (double(whole) == value) {
            feedTag(md5, 'i');
            fz_md5_update_int64(md5, whole);
        } else {
            const float real = float(value);
            feedTag(md5, 'f');
            fz_md5_update(md5, reinterpret_cast<const unsigned char*>(&real), sizeof real);
        }
    } else if (pdf_is_name(ctx, obj)) {
        const char* name = pdf_to_name(ctx, obj);
        feedTag(md5, '/');
        feedBytes(md5, name, std::strlen(name));
    } else if (pdf_is_string(ctx, obj)) {
        feedTag(md5, 's');
        feedBytes(md5, pdf_to_str_buf(ctx, obj), pdf_to_str_len(ctx, obj));
    } else if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        feedTag(md5, '[');
        fz_md5_update_int64(md5, n);
        for (int i = 0; i < n; ++i)
            hashValue(ctx, doc, memo, pdf_array_get(ctx, obj, i), md5, depth + 1);
    } else if (pdf_is_dict(ctx, obj)) {
        // Entries in any order: each key with its value hashed alone, the hashes combined.
        unsigned char combined[kDigestSize] = {};
        int entries = 0;
        const int n = pdf_dict_len(ctx, obj);
        for (int i = 0; i < n; ++i) {
            pdf_obj* key = pdf_dict_get_key(ctx, obj, i);
            if (leftOut(ctx, key, streamDict, memo->raw))
                continue;
            fz_md5 entry;
            fz_md5_init(&entry);
            const char* name = pdf_to_name(ctx, key);
            feedBytes(&entry, name, std::strlen(name));
            hashValue(ctx, doc, memo, pdf_dict_get_val(ctx, obj, i), &entry, depth + 1);
            unsigned char digest[kDigestSize];
            fz_md5_final(&entry, digest);
            for (std::size_t b = 0; b < kDigestSize; ++b)
                combined[b] ^= digest[b];
            ++entries;
        }
        feedTag(md5, '<');
        fz_md5_update_int64(md5, entries);
        fz_md5_update(md5, combined, kDigestSize);
    } else {
        feedTag(md5, '?');
    }
}

// The content streams of `page` decoded and concatenated (a page may split its content over
// any number of streams), then its resources, boxes and rotation.
void hashPage(fz_context* ctx, pdf_document* doc, Memo* memo, pdf_obj* page, unsigned char* digest)
{
    fz_md5 md5;
    fz_md5_init(&md5);
    pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    feedTag(&md5, 'C');
    if (pdf_is_array(ctx, contents)) {
        const int n = pdf_array_len(ctx, contents);
        for (int i = 0; i < n; ++i) {
            pdf_obj* part = pdf_array_get(ctx, contents, i);
            if (pdf_is_stream(ctx, part))
                feedStreamData(ctx, doc, pdf_to_num(ctx, part), &md5, false);
        }
    } else if (pdf_is_stream(ctx, contents)) {
        feedStreamData(ctx, doc, pdf_to_num(ctx, contents), &md5, false);
    }
    feedTag(&md5, 'R');
    hashValue(ctx, doc, memo, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)), &md5, 0);
    feedTag(&md5, 'M');
    hashValue(ctx, doc, memo, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)), &md5, 0);
    feedTag(&md5, 'B');
    hashValue(ctx, doc, memo, pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox)), &md5, 0);
    feedTag(&md5, 'O');
    hashValue(ctx, doc, memo, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)), &md5, 0);
    fz_md5_final(&md5, digest);
}

// hashPage, false when the page cannot be read through; throws KFzError when memory runs out.
bool hashReadablePage(fz_context* ctx, pdf_document* doc, Memo* memo, pdf_obj* page,
                      unsigned char* digest)
{
    int failed = 0;
    fz_var(failed);
    fz_try(ctx)
    {
        hashPage(ctx, doc, memo, page, digest);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        failed = 1;
    }
    return failed == 0;
}

// The kid objects of a flat tree (the root's /Kids holds every page, as KFzPageTree::write
// leaves it) at `pages`, each a page dictionary; false when the tree is not flat or a kid
// looked at is no page. Reads only the pages looked at, where a walk reads every page.
bool flatTreePages(fz_context* ctx, pdf_document* doc, int count, const std::vector<int>& pages,
                   std::vector<pdf_obj*>* out)
{
    int flat = 1;
    fz_var(flat);
    fz_try(ctx)
    {
        pdf_obj* root = kfzPageTreeRoot(ctx, doc);
        pdf_obj* kids = pdf_dict_get(ctx, root, PDF_NAME(Kids));
        flat = pdf_array_len(ctx, kids) == count &&
               pdf_dict_get_int(ctx, root, PDF_NAME(Count)) == count;
        for (std::size_t i = 0; flat && i < pages.size(); ++i) {
            pdf_obj* kid = pdf_array_get(ctx, kids, pages[i]);
            flat = pdf_is_dict(ctx, kid) &&
                   pdf_name_eq(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Type)), PDF_NAME(Page)) &&
                   !pdf_dict_get(ctx, kid, PDF_NAME(Kids));
            (*out)[i] = kid;
        }
    }
    fz_catch(ctx)
    {
        flat = 0;
    }
    return flat != 0;
}

} // namespace

std::vector<int> KFzPageDigest::sampledPages(int count)
{
    std::vector<int> pages;
    if (count <= 0)
        return pages;
    const int n = count <= kSampledPages ? count : kSampledPages;
    pages.reserve(std::size_t(n));
    for (int k = 0; k < n; ++k)
        pages.push_back(count <= kSampledPages
                            ? k
                            : int(int64_t(k) * int64_t(count - 1) / int64_t(kSampledPages - 1)));
    return pages;
}

KFzPageDigest::Sample KFzPageDigest::sample(KFzDocument& document, Streams streams)
{
    Sample s;
    s.pages = sampledPages(document.pageCount());
    s.digests = digests(document, s.pages, streams);
    s.streams = streams;
    return s;
}

std::vector<QByteArray> KFzPageDigest::digests(KFzDocument& document, const std::vector<int>& pages,
                                               Streams streams)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    const KFzDocument::NoRepair noRepair(document);
    const int count = document.pageCount();
    std::vector<int> wanted;
    wanted.reserve(pages.size());
    for (int index : pages)
        wanted.push_back(index >= 0 && index < count ? index : 0);
    std::vector<pdf_obj*> found(pages.size(), nullptr);
    if (!flatTreePages(ctx, doc, count, wanted, &found)) {
        // Down to the pages looked at only: a nested tree costs what a flat one does.
        const std::vector<pdf_obj*> walked = kfzWalkToPages(ctx, doc, count, wanted);
        for (std::size_t i = 0; i < pages.size(); ++i)
            found[i] = count > 0 ? walked[std::size_t(wanted[i])] : nullptr;
    }
    const int objects = pdf_xref_len(ctx, doc);
    std::vector<unsigned char> digestStore(kDigestSize * std::size_t(objects > 0 ? objects : 1));
    std::vector<unsigned char> stateStore(std::size_t(objects > 0 ? objects : 1), 0);
    Memo memo{digestStore.data(), stateStore.data(), objects, streams == Streams::Raw};

    std::vector<QByteArray> out;
    out.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pdf_obj* page = pages[i] >= 0 && pages[i] < count ? found[i] : nullptr;
        if (!page) {
            out.push_back(QByteArray());
            continue;
        }
        unsigned char digest[kDigestSize];
        // A page that cannot be read through gets a hash of its own kind, never a match with a
        // page that can.
        out.push_back(hashReadablePage(ctx, doc, &memo, page, digest)
                          ? QByteArray(reinterpret_cast<const char*>(digest), kDigestSize)
                          : QByteArray("unreadable"));
    }
    return out;
}

namespace {

// Object `num` when it is a page dictionary (no /Kids), as a new reference; null otherwise.
pdf_obj* loadPageObject(fz_context* ctx, pdf_document* doc, int num)
{
    pdf_obj* page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        page = pdf_load_object(ctx, doc, num);
        if (!pdf_is_dict(ctx, page) || pdf_dict_get(ctx, page, PDF_NAME(Kids))) {
            pdf_drop_obj(ctx, page);
            page = nullptr;
        }
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            KFzError::throwCaught(ctx);
        page = nullptr;
    }
    return page;
}

} // namespace

std::vector<QByteArray> KFzPageDigest::objectDigests(KFzDocument& document,
                                                     const std::vector<int>& objects,
                                                     Streams streams)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    const KFzDocument::NoRepair noRepair(document);
    const int count = pdf_xref_len(ctx, doc);
    std::vector<unsigned char> digestStore(kDigestSize * std::size_t(count > 0 ? count : 1));
    std::vector<unsigned char> stateStore(std::size_t(count > 0 ? count : 1), 0);
    Memo memo{digestStore.data(), stateStore.data(), count, streams == Streams::Raw};
    std::vector<QByteArray> out;
    out.reserve(objects.size());
    for (int num : objects) {
        pdf_obj* page = num > 0 && num < count ? loadPageObject(ctx, doc, num) : nullptr;
        if (!page) {
            out.push_back(QByteArray("no page"));
            continue;
        }
        unsigned char digest[kDigestSize];
        bool readable = false;
        try {
            readable = hashReadablePage(ctx, doc, &memo, page, digest);
        } catch (...) {
            pdf_drop_obj(ctx, page);
            throw;
        }
        pdf_drop_obj(ctx, page);
        out.push_back(readable ? QByteArray(reinterpret_cast<const char*>(digest), kDigestSize)
                               : QByteArray("unreadable"));
    }
    return out;
}
