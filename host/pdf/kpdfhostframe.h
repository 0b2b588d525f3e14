// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The document window as the module sees it (the application's active frame). It is the insert
// source too: it opens a file as a document of its own (a clipboard file, say) for the caller,
// who gets the only reference.

#include "pdf_global.h"

#include "ikapplication.h"
#include "kcom.h"
#include "kcomptr.h"

#include <QAtomicInt>

class HOST_PDF_EXPORT KPdfHostFrame final : public IKPdfInsertSource
{
public:
    // Created with one reference, held by the returned pointer.
    static KComPtr<KPdfHostFrame> create();

    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IKPdfInsertSource: `path` opened read-only; the other arguments are the caller's and are
    // not used here. A file that does not open gives E_FAIL and no document.
    HRESULT OpenFile(LPCWSTR path, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                     std::int32_t e, IKDocument** document, std::int32_t f, std::int32_t g,
                     std::int32_t h) override;

private:
    KPdfHostFrame() = default;
    ~KPdfHostFrame() = default;

    QAtomicInt m_refs{1};
};
