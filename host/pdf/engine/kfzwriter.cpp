// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfzwriter.h"

#include "kfzerror.h"

#include <new>

// An empty m_path is what selects memory: write() then fills m_bytes directly, while a file goes
// through KAtomicFile, which calls writeTo() with a temporary path.
void KFzWriter::setOutputFile(const QString& path, const KAtomicFile::Options& options)
{
    m_path = path;
    m_fileOptions = options;
}

void KFzWriter::setOutputMemory()
{
    m_path.clear();
}

void KFzWriter::writeTo(const QString& path)
{
    // Compaction and security reach only the full rewrite; an incremental write ignores both
    // settings.
    if (m_incremental)
        m_doc.writeCurrentState(path, m_checkedPages, m_checkedObjects);
    else
        m_doc.writeCollected(path, m_compact, m_checkedPages, m_security, m_checkedObjects);
}

bool KFzWriter::write(QString* why)
{
    // Reset first, so neither a failed write nor one to a file leaves an earlier call's bytes
    // behind.
    m_bytes.clear();
    m_fileFailure = KAtomicFile::Failure::None;
    if (!m_path.isEmpty()) {
        QString reason;
        const bool written = KAtomicFile::replace(
            m_path, [this](const QString& temp) { writeTo(temp); }, &reason, m_fileOptions,
            &m_fileFailure);
        // `why` stays untouched on success.
        if (!written && why)
            *why = reason;
        return written;
    }
    if (!m_incremental) {
        if (why)
            *why = QStringLiteral("a full rewrite is written to a file only");
        return false;
    }
    try {
        m_bytes = m_doc.currentStateBytes();
        return true;
    } catch (const KFzError& e) {
        if (why)
            *why = e.message();
    } catch (const std::bad_alloc&) {
        if (why)
            *why = QStringLiteral("out of memory");
    }
    return false;
}
