// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Measures how much ink one page shows, for KPdfBlankDetector. One scan per worker thread: it
// keeps its pixel buffer from page to page and is used with that thread's MuPDF context only.
//
// The verdict is the one of a grey drawing at the configured resolution R. A first drawing at
// R / k (k a whole number, so every coarse pixel covers exactly k x k fine ones) settles the
// pages that clearly carry ink, and stops drawing what cannot matter once it has its proof;
// whatever it cannot prove is drawn again at R. On a page whose content paints nothing lighter
// than ink, either drawing ends as soon as it holds its proofs.

#include "kpdfblankdetector.h"

#include <vector>

struct fz_context;
struct fz_page;

class KPdfInkScan final
{
public:
    explicit KPdfInkScan(const KPdfBlankDetector::Settings& settings);

    // Ink of `page` in parts per million of its inner area (see KPdfBlankDetector), -1 when it
    // cannot be drawn. Never throws; MuPDF errors end up as -1.
    double inkOf(fz_context* ctx, fz_page* page);

    // Pages measured so far and how many of them needed the drawing at full resolution.
    int pages() const { return m_pages; }
    int finePasses() const { return m_finePasses; }

private:
    KPdfBlankDetector::Settings m_settings;
    int m_factor = 1; // k: the coarse drawing's pixels are k x k fine ones; 1 = no coarse pass
    std::vector<unsigned char> m_pixels;
    int m_pages = 0;
    int m_finePasses = 0;
};
