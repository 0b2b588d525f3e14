// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The check of a file written under the document's own object numbers (KFzFullWriter's copy or
// update), at the cost of the file's table and the page tree's nodes instead of every page:
// every entry of the written table points at the object it names ("N G obj" at its offset, an
// object stream in use for an object inside one); the tree's leaves are the document's page
// objects in order, and each node's /Count is the number of pages under it; a sample of pages
// shows what the document's pages show (KFzPageDigest). Same rules as KFzDocument.

#include "kfzpagedigest.h"

#include <QByteArray>
#include <QString>

#include <vector>

class KFzDocument;

class KFzWriterCheck final
{
public:
    // Pages of the sample: every page of a document of up to this many pages, else this many
    // spread over it, the first and the last among them.
    static constexpr int kSampledPages = 64;

    // The object numbers of `document`'s pages in order, read from its tree's nodes (a page
    // opening read from the file's bytes and MuPDF has not loaded since is not parsed again);
    // empty when the tree is not one this check can follow (a page without a number of its own,
    // a /Count that does not match the pages under it, a cycle, an object that does not read).
    // Never repairs the document. Throws KFzError only when memory runs out.
    static std::vector<int> pageObjects(KFzDocument& document);

    // What the file must show: the hashes of the sampled pages among `objects` (pageObjects).
    static KFzPageDigest::Sample sample(KFzDocument& document, const std::vector<int>& objects);

    // Where a written file begins with the bytes the document was opened from (an update).
    struct Kept
    {
        unsigned long long length = 0;     // 0: the whole file was written anew
        const QByteArray* bytes = nullptr; // those bytes when in memory: the file must hold them
    };

    // Checks the file at `path` against `objects` and `expected` (taken from the document
    // before it was written). True when it is proven to hold `pages` pages, those objects, and
    // the sample; false when its tree cannot be followed this way or the original bytes it
    // keeps differ from the document's or cannot be vouched for (the caller's thorough check
    // decides then). Throws KFzError when the file is damaged (a table entry the writer made
    // that misses its object, a repair) or a sampled page differs.
    static bool verify(const QString& path, int pages, const QByteArray& password,
                       const std::vector<int>& objects, const KFzPageDigest::Sample& expected,
                       const Kept& kept);

    KFzWriterCheck() = delete;
};
