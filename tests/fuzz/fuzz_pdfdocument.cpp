// SPDX-License-Identifier: AGPL-3.0-or-later
// libFuzzer target: bytes as a PDF file through what folio does with one. Open it; run the
// detection, a reversal and an insertion; save it in full (the copying writer reads the file's
// own bytes) and incrementally; open each result again. Any crash, hang or sanitizer finding
// is a fault; refusals and failed commands are fine. See tests/fuzz/README.md.

#include "kpdfblankdetector.h"
#include "kpdfhostdocument.h"
#include "kpdfpagesoperaparam.h"
#include "ksettings.h"
#include "pdftestsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir* g_dir = nullptr;
const QByteArray kOpenPassword = QByteArrayLiteral("folio"); // see make-seeds.sh

bool writeFile(const QString& path, const std::uint8_t* data, std::size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

// Opens `path` as folio does; a file that asks for an open password gets the seeds' one, so
// their decryption is reached too (and a saved copy that kept its security opens again).
KComPtr<KPdfHostDocument> openFile(const QString& path, QString* error)
{
    KPdfHostDocument::OpenFailure failure = KPdfHostDocument::OpenFailure::None;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, QByteArray(), error, &failure);
    if (!doc && failure == KPdfHostDocument::OpenFailure::NeedsPassword)
        doc = KPdfHostDocument::open(path, kOpenPassword, error);
    return doc;
}

// A save that reported success but lost pages or wrote what does not open.
[[noreturn]] void fault(const char* what, int pages, int reopened, const QString& error)
{
    std::fprintf(stderr, "%s: %d pages written, %d read back (%s)\n", what, pages, reopened,
                 qPrintable(error));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    KPdfBlankDetector::prepareProcess();
    // Removed when the run ends (not after a crash, which leaves the files to look at).
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/folio-fuzz-XXXXXX"));
    g_dir = &dir;
    // One detection thread: the fuzzer runs one input at a time, and threads only slow it.
    KSettings::setStoreDirectory(g_dir->path());
    KSettings settings;
    settings.setValue(QStringLiteral("BlankPages/threads"), 1);
    settings.sync();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString in = g_dir->filePath(QStringLiteral("in.pdf"));
    const QString out = g_dir->filePath(QStringLiteral("out.pdf"));
    QFile::remove(out);
    if (!writeFile(in, data, size))
        return 0;
    QString error;
    KComPtr<KPdfHostDocument> doc = openFile(in, &error);
    if (!doc)
        return 0;
    pdftest::Callback callback; // never pauses or cancels
    const int count = doc->pageCount();
    QVector<int> blank;
    doc->DetectEmptyPages(&blank, &callback);
    if (count > 1)
        doc->ReversePages(0, count - 1, count / 2, &callback);
    KPdfInsertPagesRequest insert;
    insert.count = 1;
    insert.param.kind = KPdfOperaBlankPages;
    insert.param.range.isList = true;
    insert.param.range.pages = {0};
    insert.setSizePoints(200, 300);
    doc->InsertBlankPages(&insert, &callback);
    const int pages = doc->pageCount();
    if (doc->saveAs(out, false, &error)) {
        KComPtr<KPdfHostDocument> again = openFile(out, &error);
        if (!again || again->pageCount() != pages)
            fault("full save", pages, again ? again->pageCount() : -1, error);
        KPdfPagesOperaParam remove;
        remove.kind = KPdfOperaDeletePages;
        remove.range.isList = true;
        remove.range.pages = {0};
        if (pages > 1)
            doc->DeletePages(&remove, &callback);
        const int kept = doc->pageCount();
        again.reset();
        if (doc->save(&error)) {
            KComPtr<KPdfHostDocument> third = openFile(out, &error);
            if (!third || third->pageCount() != kept)
                fault("incremental save", kept, third ? third->pageCount() : -1, error);
        }
    }
    return 0;
}
