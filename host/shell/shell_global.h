// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#if defined(HOST_SHELL_LIBRARY)
// The library's own build defines HOST_SHELL_LIBRARY and exports the marked classes.
#define HOST_SHELL_EXPORT Q_DECL_EXPORT
#else
#define HOST_SHELL_EXPORT Q_DECL_IMPORT
#endif
