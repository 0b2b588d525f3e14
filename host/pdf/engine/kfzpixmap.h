// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Owns one fz_pixmap.

#include "pdf_global.h"

#include "kpdfrgbimage.h"

struct fz_pixmap;

class HOST_PDF_EXPORT KFzPixmap final
{
public:
    // Takes over `pixmap`'s reference.
    explicit KFzPixmap(fz_pixmap* pixmap) : m_pixmap(pixmap) {}
    ~KFzPixmap();
    KFzPixmap(const KFzPixmap&) = delete;
    KFzPixmap& operator=(const KFzPixmap&) = delete;

    fz_pixmap* get() const { return m_pixmap; }
    int width() const;
    int height() const;
    // A copy of the samples; null unless the pixmap is RGB without alpha.
    KPdfRgbImage toRgbImage() const;

private:
    fz_pixmap* m_pixmap;
};
