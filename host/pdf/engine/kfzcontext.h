// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The calling thread's MuPDF context. MuPDF allows a context on one thread at a time, so every
// thread gets its own clone of one process-wide base context (created with locks, so the clones
// share the resource store safely). Documents and pages may be used with any clone, by one
// thread at a time; their owners serialise that with their own mutex.

#include "pdf_global.h"

#include <string>
#include <vector>

struct fz_context;

class HOST_PDF_EXPORT KFzContext final
{
public:
    // The calling thread's context, cloned on first use and dropped when the thread ends.
    // Throws KFzError when MuPDF cannot create it (out of memory).
    static KFzContext& current();
    static fz_context* get() { return current().m_ctx; }

    // Gives the calling thread a context of its own instead of a clone: its own resource store
    // and glyph cache, no locks. For worker threads that only touch documents they open
    // themselves, so they do not contend for the shared glyph cache. Only before the thread's
    // first current(); false when the thread already has a context.
    static bool makeIndependentForThisThread();

    ~KFzContext();
    KFzContext(const KFzContext&) = delete;
    KFzContext& operator=(const KFzContext&) = delete;

    fz_context* context() const { return m_ctx; }

    // Where MuPDF's warnings on this thread go; null routes them to the log category
    // "folio.pdf.mupdf". Returns the previous sink. See KFzWarningCapture.
    std::vector<std::string>* setWarningSink(std::vector<std::string>* sink);

private:
    explicit KFzContext(bool independent = false);
    static void onWarning(void* user, const char* message);
    static void onError(void* user, const char* message);

    fz_context* m_ctx = nullptr;
    std::vector<std::string>* m_sink = nullptr;
};
