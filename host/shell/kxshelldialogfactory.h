// SPDX-License-Identifier: MIT
#pragma once

// Shell dialogs by number. Modules register their creators when they are loaded (and should
// unregister them when unloaded); the host registers its own dialogs with the extended form,
// which also receives the parameter map and the cancel handler.

#include "shell_global.h"

#include <functional>

class QWidget;
class IShellDialogInit;
class IROStringsMap;
class IKPdfCancelExec;

class HOST_SHELL_EXPORT KxShellDialogFactory
{
public:
    using Creator = IShellDialogInit* (*)(QWidget* parent);
    using HostCreator =
        std::function<IShellDialogInit*(QWidget* parent, IROStringsMap* params, IKPdfCancelExec* cancel)>;

    static void registerDialog(int id, Creator creator);
    // Removes the creator for `id` if it is still `creator`.
    static void unregisterDialog(int id, Creator creator);
    static void registerHostDialog(int id, HostCreator creator);

    static bool isRegistered(int id);
    // A new dialog with one reference for the caller, or null when `id` is unknown.
    static IShellDialogInit* createDialog(int id, QWidget* parent, IROStringsMap* params = nullptr,
                                          IKPdfCancelExec* cancel = nullptr);
};
