// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdfhostframe.h"

#include "kpdfhostdocument.h"

// Hands the calling module documents of their own: a path given to OpenFile goes through
// KPdfHostDocument::open, and the result leaves by the out pointer, while the frame itself lives
// by an atomic reference count that starts at one.
KComPtr<KPdfHostFrame> KPdfHostFrame::create()
{
    return KComPtr<KPdfHostFrame>::adopt(new KPdfHostFrame);
}

HRESULT KPdfHostFrame::QueryInterface(const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKPdfInsertSource>()) {
        *object = static_cast<IKPdfInsertSource*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG KPdfHostFrame::AddRef()
{
    return ULONG(m_refs.fetchAndAddOrdered(1) + 1);
}

ULONG KPdfHostFrame::Release()
{
    // The count is kept in a local because m_refs is gone after the delete; an old value of 1
    // gives 0 here.
    const int left = m_refs.fetchAndSubOrdered(1) - 1;
    if (left == 0)
        delete this;
    return ULONG(left);
}

HRESULT KPdfHostFrame::OpenFile(LPCWSTR path, std::int32_t, std::int32_t, std::int32_t,
                                std::int32_t, std::int32_t, IKDocument** document, std::int32_t,
                                std::int32_t, std::int32_t)
{
    if (!document)
        return E_POINTER;
    *document = nullptr;
    if (!path || !*path)
        return E_INVALIDARG;
    QString error;
    // `opened` holds the reference until detach() passes it to the caller. The error text stays
    // here; the caller sees only E_FAIL.
    KComPtr<KPdfHostDocument> opened = KPdfHostDocument::open(QString::fromUtf16(path), &error);
    if (!opened)
        return E_FAIL;
    *document = opened.detach();
    return S_OK;
}
