// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzpagearrange.h"

#include "kfzcontext.h"
#include "kfzdocument.h"
#include "kfzerror.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

// As in kfzdocument.cpp: inside fz_try only C calls and plain values.

namespace {

// MuPDF's reading of a /Rotate value: any integer, taken to the nearest quarter turn.
int normalised(int rotate)
{
    rotate %= 360;
    // The remainder keeps the sign of its left side, so -90 stays -90 here and becomes 270.
    if (rotate < 0)
        rotate += 360;
    // Integer division after adding 45 rounds to the nearest quarter: 44 gives 0 and 45 gives 90.
    // 350 gives 395 / 90 = 4, so 360, which the return folds back to 0.
    rotate = 90 * ((rotate + 45) / 90);
    return rotate >= 360 ? 0 : rotate;
}

// The caller owns the returned reference and must drop it. The throw is a MuPDF one, so call this
// only inside fz_try.
pdf_obj* loadPage(fz_context* ctx, pdf_document* doc, int num)
{
    pdf_obj* page = pdf_load_object(ctx, doc, num);
    if (!pdf_is_dict(ctx, page)) {
        // fz_throw does not return, so the reference has to go first or it would leak.
        pdf_drop_obj(ctx, page);
        fz_throw(ctx, FZ_ERROR_GENERIC, "object %d is no page", num);
    }
    return page;
}

} // namespace

int KFzPageArrange::addRotation(int rotation, int degrees)
{
    // Reducing `degrees` before the sum keeps it far from overflow. 270 plus 180 is 450, which
    // comes out as 90; 0 plus -90 comes out as 270.
    return normalised(normalised(rotation) + degrees % 360);
}

int KFzPageArrange::rotation(KFzDocument& document, int num, OwnRotation* own)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    pdf_obj* page = nullptr;
    int shown = 0;
    int present = 0;
    int value = 0;
    // These are changed inside fz_try, which leaves by longjmp on an error; without fz_var their
    // values afterwards would be undefined.
    fz_var(page);
    fz_var(shown);
    fz_var(present);
    fz_var(value);
    fz_try(ctx)
    {
        page = loadPage(ctx, doc, num);
        // Borrowed from `page`, so it is read before the drop. A missing entry is null and reads
        // as 0, which is why `present` is kept apart from `value`.
        pdf_obj* mine = pdf_dict_get(ctx, page, PDF_NAME(Rotate));
        present = mine != nullptr;
        value = pdf_to_int(ctx, mine);
        shown = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    // Filled only after success, with the raw number rather than the normalised one, so that
    // setRotation can put back exactly what was there.
    if (own) {
        own->present = present != 0;
        own->value = value;
    }
    return normalised(shown);
}

void KFzPageArrange::setRotation(KFzDocument& document, int num, const OwnRotation& own)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    pdf_obj* page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        page = loadPage(ctx, doc, num);
        // Removing differs from writing 0: under a parent with 90, a page with its own 0 shows at
        // 0, one without an entry at 90.
        if (own.present)
            pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), own.value);
        else
            pdf_dict_del(ctx, page, PDF_NAME(Rotate));
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
}

KPdfPageList::Entry KFzPageArrange::copyPage(KFzDocument& document,
                                             const KPdfPageList::Entry& entry)
{
    fz_context* ctx = KFzContext::get();
    pdf_document* doc = document.get();
    pdf_obj* page = nullptr;
    pdf_obj* copy = nullptr;
    pdf_obj* ref = nullptr;
    pdf_obj* annots = nullptr;
    pdf_obj* annot = nullptr;
    pdf_obj* annotRef = nullptr;
    int num = 0;
    fz_var(page);
    fz_var(copy);
    fz_var(ref);
    fz_var(annots);
    fz_var(annot);
    fz_var(annotRef);
    fz_var(num);
    fz_try(ctx)
    {
        page = loadPage(ctx, doc, entry.num);
        // A shallow copy: the values, /Annots included, are still those of the old page until
        // replaced below.
        copy = pdf_copy_dict(ctx, page);
        // Added before the annotations are copied, because their /P needs this reference.
        ref = pdf_add_object(ctx, doc, copy);
        num = pdf_to_num(ctx, ref);
        pdf_obj* old = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int n = pdf_is_array(ctx, old) ? pdf_array_len(ctx, old) : 0;
        if (n > 0) {
            // Each annotation once more, on the copy; a popup stays paired with its parent.
            annots = pdf_new_array(ctx, doc, n);
            for (int i = 0; i < n; ++i) {
                pdf_obj* item = pdf_array_get(ctx, old, i);
                if (!pdf_is_dict(ctx, item))
                    continue;
                annot = pdf_copy_dict(ctx, item);
                if (pdf_dict_get(ctx, annot, PDF_NAME(P)))
                    pdf_dict_put(ctx, annot, PDF_NAME(P), ref);
                annotRef = pdf_add_object(ctx, doc, annot);
                pdf_array_push(ctx, annots, annotRef);
                pdf_drop_obj(ctx, annotRef);
                // Cleared after the drop, or the fz_always block would drop it a second time.
                annotRef = nullptr;
                pdf_drop_obj(ctx, annot);
                annot = nullptr;
            }
            // A second pass, since an annotation may refer to one later in the array, whose copy
            // did not exist yet in the first.
            for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
                pdf_obj* a = pdf_array_get(ctx, annots, i);
                for (pdf_obj* key : {PDF_NAME(Popup), PDF_NAME(Parent), PDF_NAME(IRT)}) {
                    pdf_obj* target = pdf_dict_get(ctx, a, key);
                    if (!pdf_is_indirect(ctx, target))
                        continue;
                    // `k` is the place in `annots` of the copy of old[j]. It skips the same
                    // non-dictionaries as the first pass: for A, null, B the copies are A', B',
                    // and a target B matches at j = 2 with k = 1. A target not in the array keeps
                    // its old reference.
                    for (int j = 0, k = 0; j < n; ++j) {
                        pdf_obj* item = pdf_array_get(ctx, old, j);
                        if (!pdf_is_dict(ctx, item))
                            continue;
                        if (pdf_is_indirect(ctx, item) &&
                            pdf_to_num(ctx, item) == pdf_to_num(ctx, target)) {
                            pdf_dict_put(ctx, a, key, pdf_array_get(ctx, annots, k));
                            break;
                        }
                        ++k;
                    }
                }
            }
            pdf_dict_put(ctx, pdf_resolve_indirect(ctx, ref), PDF_NAME(Annots), annots);
        }
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, annotRef);
        pdf_drop_obj(ctx, annot);
        pdf_drop_obj(ctx, annots);
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, copy);
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        KFzError::throwCaught(ctx);
    }
    // The other members carry over from the source entry; a newly created object has generation 0.
    KPdfPageList::Entry out = entry;
    out.num = num;
    out.gen = 0;
    return out;
}
