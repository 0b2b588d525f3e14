// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Owns one pdf_document. Every method uses the calling thread's context and throws KFzError on
// a MuPDF error. Not thread-safe: one thread at a time (the owner holds a mutex around it).
// It is written through KFzWriter only.

#include "kfzpagedigest.h"
#include "pdf_global.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

struct pdf_document;

class HOST_PDF_EXPORT KFzDocument final
{
public:
    // Opens `path` for reading only. Refuses (throws) a file that cannot be repaired; an
    // encrypted file opens with the empty password or `password` (user or owner password),
    // else KFzPasswordError. A page count above the number of objects is corrected in memory to
    // the pages the tree really holds (with a warning).
    static std::unique_ptr<KFzDocument> open(const QString& path,
                                             const QByteArray& password = QByteArray());
    // Opens the PDF file held in `bytes` (shared, not copied; kept for the document's life).
    static std::unique_ptr<KFzDocument> openMemory(const QByteArray& bytes,
                                                   const QByteArray& password = QByteArray());
    // Files up to this size are read whole and parsed from memory (openMemory): MuPDF's file
    // stream costs a seek and a read per object, and the page tree's reader takes pages
    // straight from the bytes. Larger ones are read from the file as needed.
    static constexpr qint64 kInMemoryLimit = qint64(512) << 20;
    // A new document without pages.
    static std::unique_ptr<KFzDocument> create();

    ~KFzDocument();
    KFzDocument(const KFzDocument&) = delete;
    KFzDocument& operator=(const KFzDocument&) = delete;

    pdf_document* get() const { return m_doc; }

    int pageCount();
    // The bounds of every page in points, as MuPDF's fz_bound_page reports them (rotation
    // applied). A page whose box cannot be read gets US Letter and counts in `unreadable`.
    // `objects` gets each page's object number (0 where the tree gives none), `sizes` each
    // page's size as KFzPageTree::list reads it. A sound tree is read in one pass; then
    // `generations` gets each page's generation (KFzPageTree::list takes the three from there),
    // and it is left empty for a damaged tree.
    QVector<QRectF> allPageBounds(int* unreadable = nullptr, std::vector<int>* objects = nullptr,
                                  std::vector<QSizeF>* sizes = nullptr,
                                  std::vector<int>* generations = nullptr);
    // The /Parent of each page allPageBounds read from the file's bytes, by object number (0
    // where unknown): valid for those pages MuPDF has not loaded since. Empty once MuPDF has
    // repaired the document since.
    const std::vector<int>& scannedParents();
    // Drops what MuPDF keeps of changed objects' earlier versions: when an object first changes,
    // MuPDF 1.21 moves it into the update section and leaves a deep copy in the section it came
    // from, where no lookup reads it again (after a page command on a nested tree, a copy of
    // every node). Only copies nothing else holds go; they load again from the file if needed.
    void dropSupersededCopies();
    // Gives the pages of memory freed inside the heap back to the system. glibc keeps them, each
    // thread's arena its own: after a command on a worker, the main thread writing and checking
    // the file could not reuse what the command freed (some 0.2 GB for a million pages).
    // For a document of `pages` pages: below kTrimmedPages too little is freed for the trim's
    // walk over the heap to pay (a tenth of a page command's time on 20,000 pages).
    static void releaseFreedMemory(int pages);
    static constexpr int kTrimmedPages = 100000;
    // The number of objects MuPDF holds parsed, earlier versions included (what reading costs
    // in memory; for tests).
    int loadedObjects();
    // The first string of the trailer's /ID array, raw bytes; empty when there is none.
    QByteArray firstFileId();
    // The /P value of the encryption dictionary; every permission for an unencrypted file.
    std::uint32_t permissionFlags();
    // Whether the trailer's /Root is a dictionary MuPDF can load, and its /Pages one too.
    bool hasCatalog();
    bool wasRepaired();

    // Whether the current state can be written as the bytes the document was opened from plus
    // one incremental update (not for repaired files, nor for documents made in memory).
    bool canWriteIncrementally();
    // What a full rewrite does with an encrypted document's security.
    enum class Security {
        Keep,   // the same encryption dictionary, file key, passwords and permissions
        Remove, // written unencrypted
    };
    // Whether the document is encrypted (and so has security a full rewrite must keep).
    bool isEncrypted() const;

    // The bytes an in-memory document was opened from (empty for one read from a file).
    const QByteArray& sourceBytes() const { return m_bytes; }
    // The password it was opened with (empty when none was needed); copies of the document
    // made from its bytes open with it. Kept in memory only.
    const QByteArray& password() const { return m_password; }

    // While one lives, MuPDF does not repair the document: a load that would need a repair fails
    // instead. MuPDF repairs by rebuilding the object table from a scan of the file, which on a
    // badly damaged file can lose every object; writing the document must leave it as it was.
    class NoRepair final
    {
    public:
        explicit NoRepair(KFzDocument& document);
        ~NoRepair();
        NoRepair(const NoRepair&) = delete;
        NoRepair& operator=(const NoRepair&) = delete;

    private:
        pdf_document* m_doc;
        int m_saved;
    };

    // Throws KFzError unless the file at `path` opens without repair and has `pages` pages: a
    // written file is checked before it replaces anything. With `everyPage`, every page object
    // is loaded too (MuPDF repairs only when it meets the damage): for what MuPDF's own writer
    // made of a repaired document. With `found` (not -1), at least that many of its pages must
    // be found in its page tree (a count can hold where a page cannot be reached). With
    // `expected`, each page it names must have the same content and resources in the file as
    // in the document the sample was taken from (see KFzPageDigest).
    static void verifyWritten(const QString& path, int pages, bool everyPage, int found = -1,
                              const QByteArray& password = QByteArray(),
                              const KFzPageDigest::Sample* expected = nullptr);

    // For tests: called with every written file just before it is checked, so that a test can
    // spoil it and see the check refuse it. Null (the default) for none. Not thread-safe: set it
    // while no document is being written.
    using WrittenFileHook = void (*)(const QString& path);
    static void setWrittenFileHook(WrittenFileHook hook);

private:
    // Writing is KFzWriter's: it sets the destination and the options.
    friend class KFzWriter;

    // Writes the document as it is now to the file `path` (created or truncated): the bytes it
    // was opened from followed by one incremental update with every change since (the document
    // in memory stays as it is, so this can be repeated); a full rewrite without garbage
    // collection when no update can be appended. Unless `pages` is negative the file is checked
    // (verifyWritten) to hold `pages` pages, the number the caller's document shows, and each
    // page's content and resources as this document has them. Before a repaired document is
    // rewritten, an object that does not parse is set to null in it, as MuPDF's readers
    // already take it (its writer would stop at it). `pageObjects`: the pages' object numbers
    // in order as the caller keeps them (empty: read from the page tree). Throws KFzError.
    void writeCurrentState(const QString& path, int pages,
                           const std::vector<int>& pageObjects = {});
    // The same, into memory (unchecked).
    QByteArray currentStateBytes();
    // A full rewrite to the file `path` by MuPDF's writer that drops every object nothing
    // reaches any more; `compact` also renumbers, merges duplicates and compresses streams.
    // Changes this document's objects: meant for a throw-away copy (openMemory). MuPDF 1.21's
    // writer loses the encryption of what it rewrites, so an encrypted document is refused
    // unless `security` is Remove.
    void writeFull(const QString& path, bool compact, Security security = Security::Keep);
    // A full rewrite of the document as it is now to the file `path` that leaves out every
    // object nothing reaches; `compact` also renumbers and compresses. An encrypted document
    // keeps its security (unless `security` is Remove): it is written with its own encryption
    // dictionary and key, its objects under their own numbers (so even with `compact` nothing
    // is renumbered or recompressed); a document that cannot be written so (damaged) is refused
    // before anything is written. This document is not changed, but for what rewriting any
    // repaired document does (see writeCurrentState). Checked like writeCurrentState (unless
    // `pages` is negative), and each page's content and resources against this document's.
    // Throws KFzError.
    void writeCollected(const QString& path, bool compact, int pages,
                        Security security = Security::Keep,
                        const std::vector<int>& pageObjects = {});

    // Checks a file written under this document's object numbers (a copy or an update) to hold
    // `pages` pages showing what this document's show: KFzWriterCheck where it can follow the
    // trees, else verifyWritten with the stream data as it stands. Throws KFzError.
    // `kept`: the number of original bytes an update begins with (0 for a full rewrite).
    // `pageObjects`: what the pages must be (empty: this document's tree says). A list that is
    // not the tree's costs the thorough check, never a false failure.
    void verifyNumbered(const QString& path, int pages, unsigned long long kept = 0,
                        const std::vector<int>& pageObjects = {});
    // The page objects in order, as KFzWriterCheck::pageObjects gives them (empty where it
    // gives none), without loading the pages.
    std::vector<int> checkedPageObjects();
    // verifyWritten without the hook.
    static void checkWritten(const QString& path, int pages, bool everyPage, int found,
                             const QByteArray& password, const KFzPageDigest::Sample* expected);

    // Takes a document just opened: refused (dropped, KFzPasswordError) while `locked`.
    static std::unique_ptr<KFzDocument> adoptOpened(pdf_document* doc, bool locked,
                                                    const QByteArray& password);
    explicit KFzDocument(pdf_document* doc) : m_doc(doc) {}
    pdf_document* m_doc;
    QByteArray m_bytes; // what an in-memory document reads from
    std::vector<int> m_scannedParents;
    bool m_scannedRepaired = false;
    QByteArray m_password;
};
