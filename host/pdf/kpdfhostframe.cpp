#include "kpdfhostframe.h"

KComPtr<KPdfHostFrame> KPdfHostFrame::create()
{
    return KComPtr<KPdfHostFrame>::adopt(new KPdfHostFrame);
}

HRESULT KPdfHostFrame::QueryInterface(const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == kiidOf<IUnknown>()) {
        *object = static_cast<IUnknown*>(this);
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
    const int left = m_refs.fetchAndSubOrdered(1) - 1;
    if (left == 0)
        delete this;
    return ULONG(left);
}
