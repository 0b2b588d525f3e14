/*
 * Ties the life of a MuPDF pixmap to a C++ object and converts its samples to a QImage.
 */
#include "kfzpixmap.h"

#include "kfzcontext.h"
#include "kfzerror.h"

#include <mupdf/fitz.h>

KFzPixmap::~KFzPixmap()
{
    // An exception leaving a destructor would end the program.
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

QImage KFzPixmap::toImage() const
{
    if (!m_pixmap)
        return QImage();
    fz_context* ctx = KFzContext::get();
    if (fz_pixmap_components(ctx, m_pixmap) != 3 || fz_pixmap_alpha(ctx, m_pixmap) != 0)
        return QImage();
    const int w = fz_pixmap_width(ctx, m_pixmap);
    const int h = fz_pixmap_height(ctx, m_pixmap);
    const int stride = int(fz_pixmap_stride(ctx, m_pixmap));
    const uchar* samples = fz_pixmap_samples(ctx, m_pixmap);
    if (w <= 0 || h <= 0 || !samples)
        return QImage();
    // The QImage constructor only wraps the samples; copy() gives the image its own bytes, so it
    // may outlive the pixmap.
    return QImage(samples, w, h, stride, QImage::Format_RGB888).copy();
}
