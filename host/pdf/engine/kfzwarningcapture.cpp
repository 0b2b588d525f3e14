// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzwarningcapture.h"

#include "kfzcontext.h"
#include "kfzerror.h"

#include <mupdf/fitz.h>

KFzWarningCapture::KFzWarningCapture()
{
    try {
        m_previous = KFzContext::current().setWarningSink(&m_warnings);
        m_installed = true;
    } catch (const KFzError&) {
        // No context: nothing will warn on this thread either.
    }
}

KFzWarningCapture::~KFzWarningCapture()
{
    if (!m_installed)
        return;
    KFzContext& context = KFzContext::current();
    // A repeated warning is held back until flushed; it belongs to this capture.
    fz_flush_warnings(context.context());
    context.setWarningSink(m_previous);
}

QStringList KFzWarningCapture::take()
{
    QStringList result;
    if (!m_installed)
        return result;
    fz_flush_warnings(KFzContext::get());
    result.reserve(int(m_warnings.size()));
    for (const std::string& w : m_warnings)
        result << QString::fromUtf8(w.c_str());
    m_warnings.clear();
    return result;
}
