// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// What arranging pages by hand needs of single page objects: their rotation, read and written
// in place, and a second page object showing the same page. Same rules as KFzDocument: the
// calling thread's context, KFzError on a MuPDF error, one thread at a time.

#include "pdf_global.h"

#include "kpdfpagelist.h"

class KFzDocument;

class HOST_PDF_EXPORT KFzPageArrange final
{
public:
    // A page's own /Rotate, as written on its dictionary.
    struct OwnRotation
    {
        bool present = false;
        int value = 0;
    };

    // The rotation page `num` is shown at (its own /Rotate or the one it inherits), as MuPDF
    // reads it: 0, 90, 180 or 270. `own` (when given) gets its own entry.
    static int rotation(KFzDocument& document, int num, OwnRotation* own = nullptr);
    // Writes (or, not present, removes) the page's own /Rotate.
    static void setRotation(KFzDocument& document, int num, const OwnRotation& own);

    // A new page object under the same parent as `page`: a copy of its dictionary sharing
    // contents and resources, with copies of its annotations (pointing at the new page) so that
    // no annotation sits on two pages. Not yet in /Kids.
    static KPdfPageList::Entry copyPage(KFzDocument& document, const KPdfPageList::Entry& page);

    // `degrees` (any multiple of 90, negative too) added to `rotation`, as 0, 90, 180 or 270.
    static int addRotation(int rotation, int degrees);

    KFzPageArrange() = delete;
};
