// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Collects the MuPDF warnings of the calling thread for as long as it lives (opening a damaged
// file, say). Lives on the stack, never inside an fz_try block; captures nest.

#include "pdf_global.h"

#include <QStringList>

#include <string>
#include <vector>

class HOST_PDF_EXPORT KFzWarningCapture final
{
public:
    KFzWarningCapture();
    ~KFzWarningCapture();
    KFzWarningCapture(const KFzWarningCapture&) = delete;
    KFzWarningCapture& operator=(const KFzWarningCapture&) = delete;

    // The warnings so far (repeats included as MuPDF counts them), and empties the list.
    QStringList take();

private:
    std::vector<std::string> m_warnings;
    std::vector<std::string>* m_previous = nullptr;
    bool m_installed = false;
};
