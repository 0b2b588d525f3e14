// SPDX-License-Identifier: MIT
#pragma once

// Marks an object that takes the host core's notifications. The module's dialogs offer it
// without operations of their own.

#include "kcom.h"

KCOM_DECLARE_IID(IKCoreNotify, "{A1B2C3D4-E5F6-4A07-9B18-2C3D4E5F6A7B}");

class IKCoreNotify : public IUnknown
{
protected:
    ~IKCoreNotify() = default;
};
