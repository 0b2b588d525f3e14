// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// A page object read straight from the file's bytes, for the entries that give the page's box:
// opening a file of many pages then parses no page dictionary with MuPDF (which would also keep
// every one of them in memory). Only the plainest forms are taken; for anything else the reader
// says no and MuPDF reads the page.

#include <cstddef>

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
#include <unordered_map>
#include <vector>

struct KFzRawPage
{
    enum Entry : unsigned {
        MediaBox = 1,
        CropBox = 2,
        Rotate = 4,
    };
    unsigned has = 0;       // the entries the page itself holds
    int parent = 0;         // the object number /Parent names
    float mediaBox[4] = {}; // the first four numbers of the array, 0 where it has fewer
    float cropBox[4] = {};
    int rotate = 0;
    float userUnit = 1;
};

// Reads the object "num gen obj << ... >> endobj" at `offset` of `data`. True when it is a
// /Type /Page dictionary whose /Parent is a reference, whose /MediaBox and /CropBox (where
// present) are arrays of numbers, /Rotate an integer and /UserUnit a number, every number in a
// form MuPDF reads the same way (at most nine digits before the point), no name spelt with '#'
// escapes, and which ends with "endobj". Reads nothing past `size`; never throws.
bool kfzReadRawPage(const char* data, std::size_t size, std::size_t offset, int num, int gen,
                    KFzRawPage* out);

// A /Pages node read straight from the file's bytes: what a walk of the tree needs.
struct KFzRawNode
{
    int count = 0;         // its /Count
    std::vector<int> kids; // the object numbers /Kids refers to, in order
};

// Reads the object "num gen obj << ... >> endobj" at `offset` of `data`. True when it is a
// /Type /Pages dictionary whose /Kids is an array of references and /Count an integer, each of
// the three entries once, no name spelt with '#' escapes, every other value plainly written.
// `truncated` (may be null) tells a false answer because the data ended before the object did.
// Reads nothing past `size`; never throws but for memory.
bool kfzReadRawNode(const char* data, std::size_t size, std::size_t offset, int num, int gen,
                    KFzRawNode* out, bool* truncated = nullptr);

// The object "num gen obj ... endobj" at `offset` (`stored`: the bare object of an object
// stream's decoded data) built as MuPDF objects of `doc`, when it is plainly written: names
// without '#' escapes, numbers in the forms above, references, booleans, null, and arrays and
// dictionaries of them, nothing else (no strings: they would need decrypting). What MuPDF's
// parser makes of the same bytes, without its per-byte reading. Null where it is not so, or
// on any failure; never throws.
pdf_obj* kfzParsePlainObject(fz_context* ctx, pdf_document* doc, const char* data, std::size_t size,
                             std::size_t offset, int num, int gen, bool stored);

// The same for a page stored in an object stream: the bare dictionary at `offset` of the
// stream's decoded data.
bool kfzReadRawStoredPage(const char* data, std::size_t size, std::size_t offset, KFzRawPage* out);

// The header of an object stream's decoded data: `count` pairs of an object number and its
// offset (from /First), into `out` by number, the first of a number kept and numbers outside
// 1..objects-1 left out, as MuPDF reads them. False when the header is not `count` pairs of
// plain integers.
bool kfzReadObjectStreamHeader(const char* data, std::size_t size, int count, int objects,
                               std::unordered_map<int, std::size_t>* out);
