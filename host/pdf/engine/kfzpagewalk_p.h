// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Finding pages by walking the page tree, for trees that refuse MuPDF's page map (damaged).

#include "kfzrawpage_p.h"

#include <mupdf/pdf.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// The one place that knows where the page tree hangs: the catalog is the trailer's /Root, the
// tree's root its /Pages. Null where a damaged file has none. MuPDF errors pass through: call
// inside fz_try.
pdf_obj* kfzCatalog(fz_context* ctx, pdf_document* doc);
pdf_obj* kfzPageTreeRoot(fz_context* ctx, pdf_document* doc);

// The kid object of every page 0..count-1 in one walk from the root, by MuPDF's rules for
// finding page n: a /Pages kid holds as many pages as its /Count says, anything else is one
// page. Null where no page is found. MuPDF's own walk (pdf_lookup_page_loc) costs the page
// count for every page, and loops for ever on a null kid inside a /Pages node written in
// place; this one visits a node at most once per path, stops at cycles of any kind and is
// bounded in steps. The objects are borrowed from the document and valid while its page tree is
// not changed. Never throws.
std::vector<pdf_obj*> kfzWalkPageTree(fz_context* ctx, pdf_document* doc, int count);
// The same for one page (the walk goes down only where that page lies).
pdf_obj* kfzWalkToPage(fz_context* ctx, pdf_document* doc, int count, int index);
// The same for the pages at `indexes` (any order; null elsewhere): the walk goes down only
// where they lie and reads no kid past the last of them in a node.
std::vector<pdf_obj*> kfzWalkToPages(fz_context* ctx, pdf_document* doc, int count,
                                     const std::vector<int>& indexes);

// Every page as one pass over the page tree reads it: its object number, its generation (0
// inside an object stream) and its box with the rotation applied (pdf_page_obj_transform).
struct KFzPageScan
{
    std::vector<int> nums;
    std::vector<int> gens;
    std::vector<fz_rect> boxes;
    // The /Parent of each page read from the file's bytes (0 for one MuPDF read): valid while
    // the page stays unloaded (KFzRawPageReader::unloaded).
    std::vector<int> rawParents;
};
// Reads `count` pages into `out` in one pass from the root, parsing each node and page once,
// for a tree that MuPDF's page map, its walk by /Count and kfzWalkPageTree all read alike: every
// node an indirect /Type /Pages dictionary whose /Count is the number of pages below it, every
// leaf an indirect /Type /Page dictionary, no object twice, below kfzMaxPageTreeDepth levels, and
// `count` pages in all. False (out left empty) for any other tree, for a MuPDF error and when
// MuPDF repairs the file meanwhile: the slower readers that cope with damage take it then.
// `bytes` (`size` of them) are what the document was opened from, or null. Pages MuPDF has not
// loaded are read by a KFzRawPageReader where it takes them, when their /Parent chain is the
// path the pass came down (so that what they inherit is what the path holds), and stay
// unloaded; MuPDF reads the rest. Never throws.
bool kfzScanSoundPageTree(fz_context* ctx, pdf_document* doc, int count, const char* bytes,
                          std::size_t size, KFzPageScan* out);

// Reads pages without MuPDF's parser: from `bytes` (what the document was opened from; may be
// null) where a page lies in the file, and from the decoded data of the object stream that holds
// it, decoded once for all its pages (a few streams are kept at a time). Only pages MuPDF has not
// loaded (nothing in memory differs from the file), none of an encrypted document, and only what
// kfzReadRawPage takes; they stay unloaded. One per pass, on one thread.
class KFzRawPageReader
{
public:
    KFzRawPageReader(fz_context* ctx, pdf_document* doc, const char* bytes, std::size_t size);
    ~KFzRawPageReader();
    KFzRawPageReader(const KFzRawPageReader&) = delete;
    KFzRawPageReader& operator=(const KFzRawPageReader&) = delete;

    // Page `*num` (with `kids`, the object kids[index] is, its number then set in `*num`), its
    // generation in `*gen`; false where MuPDF must read it. Never throws.
    bool read(int* num, int* gen, KFzRawPage* page, pdf_obj* kids = nullptr, int index = 0);
    // Whether MuPDF has not loaded object `num` (what was read of it from the file still holds).
    bool unloaded(int num);
    // Puts the dictionary kids[index] refers to into MuPDF's cache as kfzParsePlainObject
    // builds it from the bytes, where MuPDF has not loaded it and it is plainly written: a node
    // then costs no parse by MuPDF, and one inside an object stream does not make MuPDF parse
    // every object of that stream. Never throws; where it does nothing, MuPDF loads the object
    // as always.
    void preload(pdf_obj* kids, int index);
    // The same for object `num`, a dictionary or an array (what a copy of pages reads).
    void preloadObject(int num);

private:
    // Where an object MuPDF has not loaded lies: in the file's bytes at `offset` (with its
    // generation), or in the object stream number `offset`.
    struct Place
    {
        enum Where { None, File, Stream } where = None;
        int num = 0;
        int gen = 0;
        std::int64_t offset = 0;
    };
    // Object `num`, or the one kids[index] refers to (`kids` given). Never throws.
    Place locate(int num, pdf_obj* kids, int index);
    void preloadAt(const Place& p, bool arrays);

    struct Stream
    {
        fz_buffer* buffer = nullptr; // null: not readable here
        const char* data = nullptr;
        std::size_t size = 0;
        std::size_t first = 0;
        std::unordered_map<int, std::size_t> offsets;
    };
    static constexpr std::size_t kKeptStreams = 8;
    const Stream* stream(int num);

    fz_context* m_ctx;
    pdf_document* m_doc;
    const char* m_bytes;
    std::size_t m_size;
    bool m_off;
    std::unordered_map<int, Stream> m_streams;
};

// Whether the page tree is shallow enough for MuPDF's recursive page-tree loader
// (pdf_load_page_tree) and writer, which would run out of stack on a tree nested tens of
// thousands of levels deep: below kfzMaxPageTreeDepth levels. Only a file with that many
// objects can be deeper, so a smaller one is not looked at. Never throws.
constexpr int kfzMaxPageTreeDepth = 1000;
bool kfzPageTreeIsShallow(fz_context* ctx, pdf_document* doc);

// Makes every kid of the page tree that is a direct dictionary (a page, or a /Pages node, written
// inside its parent's /Kids) an object of its own, in place: the page keeps its content, and can
// be referred to from a new /Kids array, an annotation or a destination. Each node once, bounded
// like the walks above. The number of kids made indirect, or -1 when MuPDF failed (out of
// memory) part-way. Never throws.
int kfzMakeDirectKidsIndirect(fz_context* ctx, pdf_document* doc);
