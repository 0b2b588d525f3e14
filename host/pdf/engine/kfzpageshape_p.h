// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Writing an ordered list of pages into the page tree that holds them, keeping the tree's shape.

#include <mupdf/pdf.h>

#include <cstddef>
#include <vector>

// Makes the page tree under the root /Pages object `rootNum` list the pages `nums` / `gens`
// (`count` of them) in that order. Each run of pages that hung under one node stays under it
// (the node's /Kids and /Count are written when they change), and so on up the tree: after a
// command only the nodes whose kids changed are written, and a page's /Parent only when the page
// moves to another node, which copies the attributes it inherited there onto it. Pages without
// a node of their own (new ones, hung under the root) join the node before them; pages under
// the root stay there, so a flat tree stays flat. A node left without pages is left out. A tree
// whose parents cannot be followed (cycles, more than 64 levels) becomes flat. `bytes` (`size`
// of them, or null) are what the document was opened from: pages MuPDF has not loaded are read
// from there (KFzRawPageReader), or their /Parent taken from `knownParents` (by object number, 0
// where unknown) as opening read them. Throws KFzError.
void kfzWritePagesKeepingShape(fz_context* ctx, pdf_document* doc, int rootNum, const int* nums,
                               const int* gens, int count, const char* bytes = nullptr,
                               std::size_t size = 0,
                               const std::vector<int>& knownParents = std::vector<int>());
