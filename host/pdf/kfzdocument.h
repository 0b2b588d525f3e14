#pragma once

// Owns one pdf_document. Every method uses the calling thread's context and throws KFzError on
// a MuPDF error. Not thread-safe: one thread at a time (the owner holds a mutex around it).

#include "pdf_global.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

struct pdf_document;

class HOST_PDF_EXPORT KFzDocument final
{
public:
    // Opens `path` for reading only. Refuses (throws) a file that cannot be repaired or that
    // needs a password other than the empty one. A page count above the number of objects is
    // corrected in memory to the pages the tree really holds (with a warning).
    static std::unique_ptr<KFzDocument> open(const QString& path);
    // A new document without pages.
    static std::unique_ptr<KFzDocument> create();

    ~KFzDocument();
    KFzDocument(const KFzDocument&) = delete;
    KFzDocument& operator=(const KFzDocument&) = delete;

    pdf_document* get() const { return m_doc; }

    int pageCount();
    // The bounds of every page in points, as MuPDF's fz_bound_page reports them (rotation
    // applied). A page whose box cannot be read gets US Letter and counts in `unreadable`.
    QVector<QRectF> allPageBounds(int* unreadable = nullptr);
    // The first string of the trailer's /ID array, raw bytes; empty when there is none.
    QByteArray firstFileId();
    // The /P value of the encryption dictionary; every permission for an unencrypted file.
    std::uint32_t permissionFlags();
    bool wasRepaired();

    // Writes the whole document to `path` (fixtures).
    void save(const QString& path, bool compress);

private:
    explicit KFzDocument(pdf_document* doc) : m_doc(doc) {}
    pdf_document* m_doc;
};
