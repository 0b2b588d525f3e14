// SPDX-License-Identifier: MIT
#pragma once

// Translation of texts shared between the host and its modules ("pdf_pdfcore" and others): by
// translation id where one exists, else by context and source text. Results are cached until
// the language changes.

#include "runtime_global.h"

#include <QString>

HOST_RUNTIME_EXPORT QString kCachedTr(const char* context, const char* sourceText,
                                      const char* id = nullptr, int n = -1);

// Drops the cache (the host calls it when translators change).
HOST_RUNTIME_EXPORT void kClearCachedTr();
