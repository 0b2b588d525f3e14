// SPDX-License-Identifier: MIT
#pragma once

// The interfaces through which a running page operation talks back to the module: progress,
// cancel state and pause (called by the host on the worker thread), and the cancel entry the
// host's progress dialog calls on the GUI thread.

#include "kcom.h"

KCOM_DECLARE_IID(IKPagesOperaCallback, "{5B0E2C61-3F4A-4C1D-9E7B-1A2D3C4B5E60}");
KCOM_DECLARE_IID(IKPdfCancelExec, "{7C1F3D72-405B-4D2E-8F8C-2B3E4D5C6F71}");

class IKPagesOperaCallback : public IUnknown
{
public:
    // The operation has finished `current` of `total` units.
    virtual void onProgress(int current, int total) = 0;
    // True once the operation should stop.
    virtual bool isCanceled() = 0;
    // Returns at once when not paused, else blocks until the pause is lifted.
    virtual void waitIfPaused() = 0;
    // Lifts any pause and marks the operation cancelled.
    virtual void cancel() = 0;
    // true pauses; false lifts the pause and wakes the waiting thread.
    virtual void setPaused(bool paused) = 0;

protected:
    ~IKPagesOperaCallback() = default;
};

class IKPdfCancelExec : public IUnknown
{
public:
    // 0 when the operation has been cancelled, 1 when it goes on.
    virtual std::int32_t cancel() = 0;

protected:
    ~IKPdfCancelExec() = default;
};
