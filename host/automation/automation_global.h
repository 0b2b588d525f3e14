// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#if defined(HOST_AUTOMATION_LIBRARY)
// Exports marked symbols while building the library, imports them for its users.
#define HOST_AUTOMATION_EXPORT Q_DECL_EXPORT
#else
#define HOST_AUTOMATION_EXPORT Q_DECL_IMPORT
#endif
