// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#if defined(HOST_RUNTIME_LIBRARY)
// Exports marked classes when building the runtime library, imports them elsewhere.
#define HOST_RUNTIME_EXPORT Q_DECL_EXPORT
#else
#define HOST_RUNTIME_EXPORT Q_DECL_IMPORT
#endif
