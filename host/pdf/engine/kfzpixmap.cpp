// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzpixmap.h"

#include "kfzcontext.h"
#include "kfzerror.h"

#include <mupdf/fitz.h>

#include <cstddef>
#include <cstring>

// Drops the owned fz_pixmap, reads its size and copies its samples into a plain image, with the
// context that KFzContext::get() returns. A null pixmap has size 0 by 0 and gives an empty image.
// The destructor swallows a KFzError, because an exception leaving it would end the program.
KFzPixmap::~KFzPixmap()
{
    try {
        fz_drop_pixmap(KFzContext::get(), m_pixmap);
    } catch (const KFzError&) {
    }
}

// The accessors below never throw in MuPDF.
int KFzPixmap::width() const
{
    return m_pixmap ? fz_pixmap_width(KFzContext::get(), m_pixmap) : 0;
}
int KFzPixmap::height() const
{
    return m_pixmap ? fz_pixmap_height(KFzContext::get(), m_pixmap) : 0;
}

KPdfRgbImage KFzPixmap::toRgbImage() const
{
    if (!m_pixmap)
        return {};
    fz_context* ctx = KFzContext::get();
    if (fz_pixmap_components(ctx, m_pixmap) != 3 || fz_pixmap_alpha(ctx, m_pixmap) != 0)
        return {};
    const int w = fz_pixmap_width(ctx, m_pixmap);
    const int h = fz_pixmap_height(ctx, m_pixmap);
    const std::ptrdiff_t stride = fz_pixmap_stride(ctx, m_pixmap);
    const unsigned char* samples = fz_pixmap_samples(ctx, m_pixmap);
    if (w <= 0 || h <= 0 || !samples || stride < std::ptrdiff_t(w) * 3)
        return {};
    KPdfRgbImage image;
    image.width = w;
    image.height = h;
    image.pixels.resize(image.byteCount());
    char* out = image.pixels.data();
    // The rows of a pixmap may be padded, so each is copied by itself: with 10 pixels and a stride
    // of 32, row 2 starts at sample 64, not 60.
    for (int y = 0; y < h; ++y)
        std::memcpy(out + std::ptrdiff_t(y) * image.bytesPerLine(), samples + y * stride,
                    size_t(image.bytesPerLine()));
    return image;
}
