// SPDX-License-Identifier: MIT
#pragma once

// The host progress dialog's display operations.

#include "kcom.h"

#include <QString>

KCOM_DECLARE_IID(IKPdfProgressHost, "{8A7A82AB-AE37-4162-80A5-22BC592A3FC5}");

class IKPdfProgressHost : public IUnknown
{
public:
    virtual HRESULT SetTitle(const QString& title) = 0;
    virtual HRESULT SetMessage(const QString& text) = 0;
    virtual HRESULT SetRange(std::int32_t minimum, std::int32_t maximum) = 0;
    virtual HRESULT SetValue(std::int32_t value, std::int32_t reserved) = 0;
    // Prepares the dialog for a run (1) or marks its work as settled.
    virtual HRESULT SetPrepareFlag(std::int32_t flag) = 0;

protected:
    ~IKPdfProgressHost() = default;
};
