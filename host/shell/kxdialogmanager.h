// SPDX-License-Identifier: MIT
#pragma once

// The host's dialog manager: creates shell dialogs by number through the factory, with the
// current main window as parent, and hands them their parameter map.

#include "shell_global.h"

#include "ishelldialog.h"

#include <QAtomicInt>
#include <QPointer>
#include <QWidget>

#include <functional>

class HOST_SHELL_EXPORT KxDialogManager final : public IKDialogManager
{
public:
    // Created with one reference, which the caller owns.
    static KxDialogManager* create();

    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT CreateShellDialog(std::int32_t id, IROStringsMap* params, std::int32_t reserved1,
                              std::int32_t reserved2, IKPdfCancelExec* cancelHandler,
                              IShellDialog** dialog) override;

    void setParentWidget(QWidget* parent) { m_parent = parent; }
    // Called with every dialog created, before it is handed out (automation and tests).
    void setCreationObserver(std::function<void(std::int32_t id, IShellDialog*)> observer);

private:
    KxDialogManager() = default;
    ~KxDialogManager() = default;

    QAtomicInt m_refs{1};
    QPointer<QWidget> m_parent;
    std::function<void(std::int32_t, IShellDialog*)> m_observer;
};
