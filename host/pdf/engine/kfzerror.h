// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// A MuPDF error as a C++ exception. MuPDF reports errors by longjmp out of fz_try; every call of
// the MuPDF layer catches them in fz_catch and rethrows them as KFzError, so nothing above the
// layer ever sees setjmp/longjmp.

#include "pdf_global.h"

#include <QString>

#include <stdexcept>
#include <string>

struct fz_context;

class HOST_PDF_EXPORT KFzError : public std::runtime_error
{
public:
    // `code` is one of MuPDF's FZ_ERROR_* values.
    KFzError(int code, const std::string& message);

    // What went wrong, for callers that must not see MuPDF's codes.
    enum class Kind {
        Generic, // anything not below
        OutOfMemory,
        Syntax, // the file does not parse
        Aborted,
        NeedsPassword, // KFzPasswordError: none was given
        WrongPassword, // KFzPasswordError: the one given is wrong
    };

    int code() const noexcept { return m_code; }
    virtual Kind kind() const noexcept;
    QString message() const { return QString::fromUtf8(what()); }

    // Call only inside fz_catch(ctx): throws the caught error as a KFzError.
    [[noreturn]] static void throwCaught(fz_context* ctx);

private:
    int m_code;
};

// Opening refused for want of the right password: none was given (or the empty one), or the
// one given is wrong.
class HOST_PDF_EXPORT KFzPasswordError final : public KFzError
{
public:
    explicit KFzPasswordError(bool givenWasWrong);
    bool givenWasWrong() const noexcept { return m_wrong; }
    Kind kind() const noexcept override
    {
        return m_wrong ? Kind::WrongPassword : Kind::NeedsPassword;
    }

private:
    bool m_wrong;
};
