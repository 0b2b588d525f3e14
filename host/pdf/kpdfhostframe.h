#pragma once

// The document window as the module sees it (the application's active frame). For now it only
// identifies itself; the insert source will hang off it.

#include "pdf_global.h"

#include "kcom.h"
#include "kcomptr.h"

#include <QAtomicInt>

class HOST_PDF_EXPORT KPdfHostFrame final : public IUnknown
{
public:
    // Created with one reference, held by the returned pointer.
    static KComPtr<KPdfHostFrame> create();

    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

private:
    KPdfHostFrame() = default;
    ~KPdfHostFrame() = default;

    QAtomicInt m_refs{1};
};
