// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// One way to call the engine from the document: an engine error or a failed allocation ends the
// call as a failure with a reason, never as an exception out of the document.

#include "kfzerror.h"

#include <QString>

#include <new>
#include <utility>

// How a guarded call ended.
enum class KGuardOutcome {
    Done,
    Failed,      // the engine refused (a damaged file, a write that did not check out, or
                 // MuPDF itself ran out of memory)
    OutOfMemory, // an allocation of ours failed
};

// Runs `f`. On failure `error` (may be null) gets the reason, after "`what`: " when `what` is
// given, and `kind` (may be null) the engine's kind of error.
template <class F>
KGuardOutcome kGuarded(F&& f, QString* error, const char* what = nullptr,
                       KFzError::Kind* kind = nullptr)
{
    const auto reason = [error, what](const QString& why) {
        if (error)
            *error = what ? QStringLiteral("%1: %2").arg(QString::fromUtf8(what), why) : why;
    };
    try {
        std::forward<F>(f)();
        return KGuardOutcome::Done;
    } catch (const KFzError& e) {
        reason(e.message());
        if (kind)
            *kind = e.kind();
        return KGuardOutcome::Failed;
    } catch (const std::bad_alloc&) {
        reason(QStringLiteral("out of memory"));
        return KGuardOutcome::OutOfMemory;
    }
}

// The same, true when `f` ran to its end.
template <class F> bool guarded(F&& f, QString* error, const char* what = nullptr)
{
    return kGuarded(std::forward<F>(f), error, what) == KGuardOutcome::Done;
}
