// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The one way to write a KFzDocument: set the destination (a file, replaced atomically, or
// memory) and the options, then write(). Same rules as KFzDocument: the calling thread's
// context, one thread at a time; the document stays as it is (but for what rewriting a repaired
// document does, see KFzDocument::Security).
//
//   KFzWriter writer(document);
//   writer.setOutputFile(path);
//   writer.setIncremental(false);
//   writer.setCheckedPages(pages);
//   if (!writer.write(&why)) ...

#include "katomicfile.h"
#include "kfzdocument.h"
#include "pdf_global.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

class HOST_PDF_EXPORT KFzWriter final
{
public:
    explicit KFzWriter(KFzDocument& document) : m_doc(document) {}

    // Where the bytes go. A file is written to a temporary file beside it, checked (see
    // setCheckedPages) and only then renamed over it (KAtomicFile). Memory is the default; the
    // bytes are bytes() after write(). Memory takes the incremental form only (the renderers'
    // and the detector's snapshot).
    void setOutputFile(const QString& path, const KAtomicFile::Options& options = {});
    void setOutputMemory();

    // Incremental (the default): the bytes the document was opened from followed by one update
    // with every change since, or a full rewrite without garbage collection where no update can
    // be appended (repaired files, documents made in memory). Otherwise a full rewrite that
    // leaves out every object nothing reaches.
    void setIncremental(bool incremental) { m_incremental = incremental; }
    // For a full rewrite: also renumber and compress.
    void setCompact(bool compact) { m_compact = compact; }
    // For a full rewrite of an encrypted document.
    void setSecurity(KFzDocument::Security security) { m_security = security; }
    // A file written is opened again before it replaces anything and must hold `pages` pages
    // (the number the caller shows) and each page's content and resources as the document has
    // them. Negative (the default): not checked. Files only.
    void setCheckedPages(int pages) { m_checkedPages = pages; }
    // The pages' object numbers in order as the caller keeps them: the check takes them as
    // what the file must hold instead of reading the document's page tree again.
    void setCheckedPageObjects(std::vector<int> objects) { m_checkedObjects = std::move(objects); }

    // Writes. False with a one-line reason in `why` (may be null) on any failure; then a file
    // destination is untouched.
    bool write(QString* why = nullptr);

    const QByteArray& bytes() const { return m_bytes; }
    // Why a file was not replaced, for callers that offer a way out (a read-only target).
    KAtomicFile::Failure fileFailure() const { return m_fileFailure; }

private:
    void writeTo(const QString& path);

    KFzDocument& m_doc;
    QString m_path; // empty: memory
    KAtomicFile::Options m_fileOptions;
    bool m_incremental = true;
    bool m_compact = false;
    KFzDocument::Security m_security = KFzDocument::Security::Keep;
    int m_checkedPages = -1;
    std::vector<int> m_checkedObjects;
    QByteArray m_bytes;
    KAtomicFile::Failure m_fileFailure = KAtomicFile::Failure::None;
};
