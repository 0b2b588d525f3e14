// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzpage.h"

#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzpagewalk_p.h"
#include "kfzpixmap.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <string>

std::unique_ptr<KFzPage> KFzPage::load(KFzDocument& document, int index)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* pdf = document.get();
    fz_document* doc = &pdf->super;
    // Without a page map MuPDF walks the tree for the page, and on a null kid inside a /Pages
    // node written in place it never comes back. The same walk, guarded, goes first: where it
    // finds the page, MuPDF's finds it the same way.
    if (!pdf->fwd_page_map && !kfzWalkToPage(ctx, pdf, document.pageCount(), index))
        throw KFzError(FZ_ERROR_GENERIC,
                       "page " + std::to_string(index + 1) + " is missing from the page tree");
    fz_page* page = nullptr;
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, index);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return std::unique_ptr<KFzPage>(new KFzPage(page));
}

KFzPage::~KFzPage()
{
    try {
        fz_drop_page(KFzContext::get(), m_page);
    } catch (const KFzError&) {
    }
}

QRectF KFzPage::bounds()
{
    fz_context* ctx = KFzContext::get();
    fz_rect r = fz_empty_rect;
    fz_try(ctx)
    {
        r = fz_bound_page(ctx, m_page);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
}

std::unique_ptr<KFzPixmap> KFzPage::renderRgb(float scale)
{
    fz_context* ctx = KFzContext::get();
    fz_pixmap* pixmap = nullptr;
    // Without alpha MuPDF clears the pixmap to white before drawing.
    fz_try(ctx)
    {
        pixmap =
            fz_new_pixmap_from_page(ctx, m_page, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    return std::make_unique<KFzPixmap>(pixmap);
}
