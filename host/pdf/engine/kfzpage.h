// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Owns one loaded fz_page of a KFzDocument, which must outlive it. Same threading rule as the
// document: one thread at a time.

#include "pdf_global.h"

#include <QRectF>

#include <memory>

class KFzDocument;
class KFzPixmap;
struct fz_page;

class HOST_PDF_EXPORT KFzPage final
{
public:
    // Throws KFzError when the page cannot be loaded.
    static std::unique_ptr<KFzPage> load(KFzDocument& document, int index);

    ~KFzPage();
    KFzPage(const KFzPage&) = delete;
    KFzPage& operator=(const KFzPage&) = delete;

    fz_page* get() const { return m_page; }
    // fz_bound_page: points, rotation applied.
    QRectF bounds();
    // Draws the page scaled by `scale` into an RGB pixmap on white.
    std::unique_ptr<KFzPixmap> renderRgb(float scale);

private:
    explicit KFzPage(fz_page* page) : m_page(page) {}
    fz_page* m_page;
};
