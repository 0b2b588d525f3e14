#pragma once

#include <QtGlobal>

#if defined(HOST_PDF_LIBRARY)
#define HOST_PDF_EXPORT Q_DECL_EXPORT
#else
#define HOST_PDF_EXPORT Q_DECL_IMPORT
#endif
