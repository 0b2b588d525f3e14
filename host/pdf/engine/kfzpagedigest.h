// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// What a page shows, as one hash per page: its decoded content streams and the resources,
// boxes and rotation it uses, resolved recursively with streams decoded and object numbers left
// out. A rewrite that renumbers, recompresses or encrypts the objects gives the same hashes; one
// that loses or changes what a page draws does not. For checking a written file against the
// document it was written from. Same rules as KFzDocument: the calling thread's context, one
// thread at a time.

#include <QByteArray>

#include <vector>

class KFzDocument;

class KFzPageDigest final
{
public:
    // Every page of a document of up to this many pages is looked at; of a larger one, this
    // many spread evenly over it, the first and the last always among them.
    static constexpr int kSampledPages = 2000;

    // How stream data is hashed: decoded (any rewrite), or as it stands in the file with its
    // filters (decrypted): for writers that copy every stream's data as it is, where decoding
    // every image and font twice would cost most of a save.
    enum class Streams { Decoded, Raw };

    struct Sample
    {
        std::vector<int> pages;          // indices, ascending
        std::vector<QByteArray> digests; // one per index; empty where no page is found
        Streams streams = Streams::Decoded;
    };

    // The pages a check of a `count`-page document looks at.
    static std::vector<int> sampledPages(int count);
    // The hashes of the sampled pages of `document` (its own page count). Never repairs the
    // document: an object that cannot be read counts as null, as MuPDF's readers take it.
    // Throws KFzError only when memory runs out.
    static Sample sample(KFzDocument& document, Streams streams = Streams::Decoded);
    // The hashes of the pages `pages` of `document`, in that order.
    static std::vector<QByteArray> digests(KFzDocument& document, const std::vector<int>& pages,
                                           Streams streams = Streams::Decoded);
    // The hashes of the page objects numbered `objects` of `document`, in that order, for a
    // caller that knows where the pages are (no walk of the tree). An object that is no page
    // gets a hash that matches no page.
    static std::vector<QByteArray> objectDigests(KFzDocument& document,
                                                 const std::vector<int>& objects,
                                                 Streams streams = Streams::Decoded);

    KFzPageDigest() = delete;
};
