// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QtGlobal>

#if defined(HOST_PDF_LIBRARY)
// Exported while building the library, imported by code that uses it.
#define HOST_PDF_EXPORT Q_DECL_EXPORT
#else
#define HOST_PDF_EXPORT Q_DECL_IMPORT
#endif
