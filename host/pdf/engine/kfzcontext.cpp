// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzcontext.h"

#include "kfzerror.h"

#include <QLoggingCategory>

#include <mupdf/fitz.h>

#include <mutex>

// Off by default: damaged files produce many warnings.
// QT_LOGGING_RULES="folio.pdf.mupdf.debug=true" shows them.
Q_LOGGING_CATEGORY(lcMuPdf, "folio.pdf.mupdf", QtWarningMsg)

namespace {

// A capped number of warnings per capture: a badly damaged file repeats itself for ever.
constexpr std::size_t kMaxCapturedWarnings = 500;

std::mutex g_locks[FZ_LOCK_MAX];

void lockMuPdf(void*, int lock)
{
    g_locks[lock].lock();
}
void unlockMuPdf(void*, int lock)
{
    g_locks[lock].unlock();
}

// Never dropped: clones live in thread-local storage and may be dropped after main() returns,
// and a clone must not outlive its base.
fz_context* baseContext()
{
    static fz_context* const base = [] {
        fz_locks_context locks;
        locks.user = nullptr;
        locks.lock = lockMuPdf;
        locks.unlock = unlockMuPdf;
        return fz_new_context(nullptr, &locks, FZ_STORE_DEFAULT);
    }();
    return base;
}

} // namespace

namespace {

// The thread's clone. The pointer and the flag are trivially destructible, so they can still be
// read while the thread's other objects are destroyed (a document dropped at exit, say): after
// the clone is gone, current() throws instead of handing out a dead context.
thread_local KFzContext* t_context = nullptr;
thread_local bool t_contextGone = false;

struct ThreadContextOwner
{
    ~ThreadContextOwner();
};
thread_local ThreadContextOwner t_contextOwner;

} // namespace

KFzContext& KFzContext::current()
{
    if (!t_context) {
        if (t_contextGone)
            throw KFzError(FZ_ERROR_GENERIC, "the thread's MuPDF context is gone");
        (void)&t_contextOwner; // constructs the owner, which drops the clone at thread exit
        t_context = new KFzContext;
    }
    if (!t_context->m_ctx)
        throw KFzError(FZ_ERROR_MEMORY, "cannot create a MuPDF context");
    return *t_context;
}

bool KFzContext::makeIndependentForThisThread()
{
    if (t_context || t_contextGone)
        return false;
    (void)&t_contextOwner;
    t_context = new KFzContext(true);
    return true;
}

ThreadContextOwner::~ThreadContextOwner()
{
    t_contextGone = true;
    delete t_context;
    t_context = nullptr;
}

KFzContext::KFzContext(bool independent)
{
    if (independent)
        m_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    else if (fz_context* base = baseContext())
        m_ctx = fz_clone_context(base);
    if (m_ctx) {
        fz_set_warning_callback(m_ctx, &KFzContext::onWarning, this);
        fz_set_error_callback(m_ctx, &KFzContext::onError, this);
    }
}

KFzContext::~KFzContext()
{
    m_sink = nullptr;
    fz_drop_context(m_ctx);
}

std::vector<std::string>* KFzContext::setWarningSink(std::vector<std::string>* sink)
{
    std::vector<std::string>* previous = m_sink;
    m_sink = sink;
    return previous;
}

void KFzContext::onWarning(void* user, const char* message)
{
    // Called from inside MuPDF: must neither throw nor longjmp.
    try {
        auto* self = static_cast<KFzContext*>(user);
        if (self && self->m_sink) {
            if (self->m_sink->size() < kMaxCapturedWarnings)
                self->m_sink->emplace_back(message ? message : "");
        } else {
            qCDebug(lcMuPdf, "warning: %s", message);
        }
    } catch (...) {
    }
}

void KFzContext::onError(void*, const char* message)
{
    // Errors reach the caller as KFzError; this is only the trace.
    try {
        qCDebug(lcMuPdf, "error: %s", message);
    } catch (...) {
    }
}
