// SPDX-License-Identifier: MIT
#pragma once

// Registers the host's own shell dialogs with KxShellDialogFactory: 16388 tips
// (KxHostTipsDialog), 16392 message (KxHostMessageDialog), 16401 progress
// (KxHostProgressDialog, given the cancel handler). Safe to call more than once.

#include "shell_global.h"

HOST_SHELL_EXPORT void registerHostDialogs();
