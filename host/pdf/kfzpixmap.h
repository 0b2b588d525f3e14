#pragma once

// Owns one fz_pixmap.

#include "pdf_global.h"

#include <QImage>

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
    // A deep copy as QImage::Format_RGB888; null unless the pixmap is RGB without alpha.
    QImage toImage() const;

private:
    fz_pixmap* m_pixmap;
};
