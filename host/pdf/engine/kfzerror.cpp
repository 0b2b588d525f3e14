// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzerror.h"

#include <mupdf/fitz.h>

KFzError::KFzError(int code, const std::string& message) : std::runtime_error(message), m_code(code)
{
}

KFzError::Kind KFzError::kind() const noexcept
{
    switch (m_code) {
    case FZ_ERROR_MEMORY:
        return Kind::OutOfMemory;
    case FZ_ERROR_SYNTAX:
        return Kind::Syntax;
    case FZ_ERROR_ABORT:
        return Kind::Aborted;
    default:
        return Kind::Generic;
    }
}

void KFzError::throwCaught(fz_context* ctx)
{
    // The try stack has already been popped when fz_catch's block runs, so throwing from
    // here leaves MuPDF in order.
    const char* message = fz_caught_message(ctx);
    throw KFzError(fz_caught(ctx),
                   std::string(message && *message ? message : "unknown MuPDF error"));
}

KFzPasswordError::KFzPasswordError(bool givenWasWrong)
    : KFzError(FZ_ERROR_GENERIC,
               givenWasWrong ? "the password is wrong" : "the file is protected by a password"),
      m_wrong(givenWasWrong)
{
}
