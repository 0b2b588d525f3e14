// SPDX-License-Identifier: AGPL-3.0-or-later
// KPdfHostDocument on real files: written by the fixture generator, checked against qpdf,
// pdfinfo and sha256sum where they are installed.

#include "foliotest.h"

#include "ikapplication.h"
#include "kfzdocument.h"
#include "kfzpage.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kpdfpagerenderer.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// An identifier with bytes no tool would print as text, so qpdf shows it in hex.
const QByteArray kKnownId = QByteArray::fromHex("00a1b2c3d4e5f60718293a4b5c6d7e8f");

// The hash reads straight from the open device, so the file is never held in memory as a whole. A
// file that cannot be opened gives a null string instead of failing the test here.
QString sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

// Looks the program up in the search path. Tests that cannot do without a tool ask here first and
// skip themselves when it is absent.
bool hasTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Runs a tool to its end (or 60 s) and returns its standard output; empty on failure.
QByteArray runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    // False stands for a timeout as well as for a program that could not be started, so a caller
    // may run a tool that is not installed and simply get nothing back. The second wait after
    // kill() lets the process end before the QProcess is destroyed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return QByteArray();
    }
    // Written only when the process has ended. Callers preset their variable to -1, so a tool that
    // never ran cannot pass for one that returned 0. Output is returned whatever the code is.
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

// Writes a PDF by hand: `pages` Letter pages in one flat /Kids array, sharing one content
// stream. Independent of MuPDF's writer, and fast under any sanitizer.
bool writeFlatPdf(const QString& path, int pages)
{
    // The whole file is built in memory because the cross-reference table needs the byte offset of
    // each object, and out.size() is that offset at any moment.
    QByteArray out = "%PDF-1.4\n";
    QVector<qint64> offsets;
    // Notes where the object starts, then numbers it by how many have been noted, so numbers
    // follow the order of the calls: 1 catalog, 2 page tree, 3 content stream, 4 font, pages from
    // 5 on. The references in the bodies are written out with these numbers, so a call added or
    // moved here breaks them. The first object starts at offset 9, right behind the header line.
    const auto object = [&](const QByteArray& body) {
        offsets << out.size();
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const QByteArray content = "BT /F1 24 Tf 72 720 Td (Page) Tj ET";
    // The page tree is written before its pages, so their numbers are worked out ahead: page i
    // becomes object 5 + i, which for 20000 pages means 5 to 20004.
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(5 + i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>");
    // The length counts the content alone, here 35 bytes, and not the line breaks that set it off
    // from the stream keywords.
    object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i)
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R "
               "/Resources << /Font << /F1 4 0 R >> >> >>");
    // Taken before the table is appended, since startxref has to give the offset of the word xref
    // itself.
    const qint64 xref = out.size();
    // One more than the objects written, because entry 0 is the head of the free list: 20000 pages
    // make 20004 objects and 20005 entries. The trailer's /Size is the same number.
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    // Readers find an entry by multiplication, so each one must be exactly 20 bytes: ten digits,
    // the generation, the letter, a space and a line feed. Offset 9 becomes "0000000009 00000 n ".
    for (qint64 offset : qAsConst(offsets))
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

} // namespace

// Qt Test runs initTestCase() once to fill the shared folder with files, then init() and cleanup()
// around each test function and each row of its data. Tests on the bundled sample use m_doc; the
// others open a file of the folder themselves.
class TestPdfHostDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensGeneratedFiles_data();
    void opensGeneratedFiles();
    void opensTwentyThousandPagesQuickly();
    void reportsPageSizesWithRotation_data();
    void reportsPageSizesWithRotation();
    void pageSizesAreLoadedPageBounds();
    void pageSizesAgreeWithPdfinfo();
    void pageSizesHoldThroughTheFirstCommand();
    void pageObjectsAgreeWithQpdf_data();
    void pageObjectsAgreeWithQpdf();
    void refusesPageSizeOutOfRange();
    void fileIdIsFirstTrailerIdString();
    void fileIdAgreesWithQpdf();
    void fileIdIsEmptyWithoutId();
    void integrityValueIsSha256OfFile();
    void refusesUnopenableFiles_data();
    void refusesUnopenableFiles();
    void refusesPasswordProtectedFile();
    void opensRepairableFileWithWarnings();
    void opensSoundFileWithoutPages();
    void correctsImplausiblePageCount();
    void neverWritesTheFile();

    void selectionProviderAnswersDocumentSelection_data();
    void selectionProviderAnswersDocumentSelection();
    void editingKnobsHaveIdleDefaults();
    void editingKnobsCanBeChanged();
    void editorDiscardClearsUnsavedContent();
    void savePromptAsksHandler();
    void permissionsOfUnencryptedFileAllowAssembling();
    void permissionsOfEncryptedFileForbidAssembling();
    void preparationCallsSucceed();
    void cloudFileEntryIsEmpty();

    void queriesTheDocumentInterfaces();
    void countsReferences();
    void handsOutItsViewAndFrame();
    void frameOpensFilesAsInsertSource();
    void viewOutlivesDocument();

private:
    // Full path of a file in the temporary folder; the file need not exist, which the test for a
    // missing file relies on.
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // Deleted with its content when the test object goes, so files that tests add need no clean-up
    // of their own.
    QTemporaryDir m_dir;
    // The bundled sample, opened anew for each test. Tests may change its knobs or selection, or
    // let go of it, without touching the next one.
    KComPtr<KPdfHostDocument> m_doc;
};

// Writes the files that later tests look up by name. Tests that need an altered copy write it
// under another name, so these stay as they are here. If a check fails, Qt Test runs none of the
// test functions.
void TestPdfHostDocument::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(KPdfFixtures::writeNumberedPdf(file("one.pdf"), 1, QSizeF(595, 842), &error),
             qPrintable(error));
    QVERIFY2(KPdfFixtures::writeNumberedPdf(file("five.pdf"), 5, QSizeF(612, 792), &error),
             qPrintable(error));
    QVERIFY2(KPdfFixtures::writeNumberedPdf(file("many.pdf"), 300, QSizeF(595, 842), &error),
             qPrintable(error));

    // Portrait, landscape, two turned pages and a small one. Several tests index into this list,
    // so its order and sizes are part of their expected values.
    QVector<KPdfFixtures::Page> mixed(5);
    mixed[0].size = QSizeF(595, 842);
    mixed[1].size = QSizeF(612, 792);
    mixed[2].size = QSizeF(595, 842);
    mixed[2].rotation = 90;
    mixed[3].size = QSizeF(200, 300);
    mixed[4].size = QSizeF(842, 595);
    mixed[4].rotation = 270;
    for (int i = 0; i < mixed.size(); ++i)
        mixed[i].title = QStringLiteral("Page %1").arg(i + 1);
    // The file with the known identifier; the tests of the file id compare against it.
    QVERIFY2(KPdfFixtures::writePdf(file("mixed.pdf"), mixed, kKnownId, &error), qPrintable(error));

    QFile text(file("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("These are notes, not a PDF file.\n");
    text.close();

    QFile empty(file("empty.pdf"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    // Only the header survives: there is nothing left to repair.
    QFile five(file("five.pdf"));
    QVERIFY(five.open(QIODevice::ReadOnly));
    // Read once and cut at two different places for the damaged files below.
    const QByteArray bytes = five.readAll();
    QFile header(file("header-only.pdf"));
    QVERIFY(header.open(QIODevice::WriteOnly));
    // Keeps the text up to and including the first line feed, which is the header line.
    header.write(bytes.left(bytes.indexOf('\n') + 1));
    header.close();
    // The cross-reference table and the trailer are gone, the objects are there.
    QFile cut(file("no-xref.pdf"));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.lastIndexOf("xref")));
    cut.close();

    // A catalog pointing at a page tree that is not there.
    QFile lost(file("lost-pages.pdf"));
    QVERIFY(lost.open(QIODevice::WriteOnly));
    lost.write("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
               "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
    lost.close();

    // No pages and no identifier, but otherwise written like the other files. It must open, unlike
    // the file above whose page tree is missing.
    QVERIFY2(KPdfFixtures::writePdf(file("no-pages.pdf"), {}, {}, &error), qPrintable(error));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.pdf")));
    // Opening a pipe for reading normally blocks until somebody writes to it. The document has to
    // look at the kind of file first, or the test using this one would hang.
    QCOMPARE(::mkfifo(QFile::encodeName(file("pipe.pdf")).constData(), 0600), 0);
}

// Runs before each data row too, so each row starts with a document that has no selection and idle
// knobs.
void TestPdfHostDocument::init()
{
    QString error;
    m_doc = KPdfHostDocument::open(foliotest::dataFile(QStringLiteral("sample.pdf")), &error);
    QVERIFY2(m_doc, qPrintable(error));
}

// Tests that drop the document themselves leave m_doc empty by the time this runs.
void TestPdfHostDocument::cleanup()
{
    m_doc.reset();
}

void TestPdfHostDocument::opensGeneratedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSizeF>("size");
    QTest::addRow("1 page") << "one.pdf" << 1 << QSizeF(595, 842);
    QTest::addRow("5 pages") << "five.pdf" << 5 << QSizeF(612, 792);
    QTest::addRow("300 pages") << "many.pdf" << 300 << QSizeF(595, 842);
}

void TestPdfHostDocument::opensGeneratedFiles()
{
    QFETCH(QString, name);
    QFETCH(int, pages);
    QFETCH(QSizeF, size);
    QString error = QStringLiteral("untouched");
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(file(name), &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->filePath(), file(name));
    // The same number has to come from the interface method, the plain accessor and the view.
    QCOMPARE(doc->GetPageCount(), pages);
    QCOMPARE(doc->pageCount(), pages);
    QCOMPARE(doc->view()->GetPageCount(), pages);
    QVERIFY2(doc->warnings().isEmpty(), qPrintable(doc->warnings().join('\n')));
    QCOMPARE(doc->GetState(), 0);
    // First and last page are enough here; for the file with one page both indexes are 0.
    for (int i : {0, pages - 1}) {
        float w = 0, h = 0;
        QCOMPARE(doc->GetPageSize(i, &w, &h), S_OK);
        QCOMPARE(QSizeF(w, h), size);
    }
    // Runs without asking whether qpdf is there: a missing tool gives empty output, and then this
    // extra check is left out while the rest of the test still counts.
    const QByteArray npages =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), file(name)});
    if (!npages.isEmpty())
        QCOMPARE(npages.trimmed().toInt(), pages);
}

void TestPdfHostDocument::opensTwentyThousandPagesQuickly()
{
    // A flat page tree of this size took seconds when every page was looked up from the root.
    const QString path = file("huge.pdf");
    QVERIFY(writeFlatPdf(path, 20000));
    // Started after the file is written, so that only the opening is measured.
    QElapsedTimer timer;
    timer.start();
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    // Read at once, before the checks below can add to it.
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(doc, qPrintable(error));
    QVERIFY2(doc->warnings().isEmpty(), qPrintable(doc->warnings().join('\n')));
    QCOMPARE(doc->GetPageCount(), 20000);
    // The last page is the farthest from the start of the flat /Kids array, so its size shows that
    // the walk reached the end.
    QCOMPARE(doc->pageSize(19999), QSizeF(612, 792));
    QVERIFY2(elapsed < 5000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    // The document is let go before its file is removed. The removal only frees space early; if a
    // check above fails, the folder takes the file with it.
    doc.reset();
    QFile::remove(path);
}

void TestPdfHostDocument::reportsPageSizesWithRotation_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QSizeF>("size");
    QTest::addRow("A4") << 0 << QSizeF(595, 842);
    QTest::addRow("Letter") << 1 << QSizeF(612, 792);
    // Sizes are those seen after turning: a 595 x 842 box turned by 90 is reported as 842 x 595.
    // Likewise the 842 x 595 page turned by 270 below comes out as 595 x 842.
    QTest::addRow("A4 turned by 90") << 2 << QSizeF(842, 595);
    QTest::addRow("small") << 3 << QSizeF(200, 300);
    QTest::addRow("landscape turned by 270") << 4 << QSizeF(595, 842);
}

// Checks the interface method and the plain accessor against the same expected size, in points and
// with the rotation applied.
void TestPdfHostDocument::reportsPageSizesWithRotation()
{
    QFETCH(int, index);
    QFETCH(QSizeF, size);
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(file("mixed.pdf"), &error);
    QVERIFY2(doc, qPrintable(error));
    float w = 0, h = 0;
    QCOMPARE(doc->GetPageSize(index, &w, &h), S_OK);
    QCOMPARE(QSizeF(w, h), size);
    QCOMPARE(doc->pageSize(index), size);
}

void TestPdfHostDocument::pageSizesAreLoadedPageBounds()
{
    // The snapshot reads page boxes without loading pages; it must agree with fz_bound_page.
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(file("mixed.pdf"), &error);
    QVERIFY2(doc, qPrintable(error));
    // A second, separate opening of the file, from which each page is really loaded. Comparing the
    // counts first keeps the loop within both documents.
    std::unique_ptr<KFzDocument> fz = KFzDocument::open(file("mixed.pdf"));
    QCOMPARE(fz->pageCount(), doc->pageCount());
    for (int i = 0; i < doc->pageCount(); ++i)
        QCOMPARE(doc->pageSize(i), KFzPage::load(*fz, i)->bounds().size());
}

void TestPdfHostDocument::pageObjectsAgreeWithQpdf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("mixed sizes") << QStringLiteral("mixed.pdf");
    QTest::addRow("300 pages") << QStringLiteral("many.pdf");
}

void TestPdfHostDocument::pageObjectsAgreeWithQpdf()
{
    // Blank-page detection hands these numbers to its workers as their page map.
    if (!hasTool("qpdf"))
        QSKIP("qpdf is not installed");
    QFETCH(QString, name);
    std::unique_ptr<KFzDocument> fz = KFzDocument::open(file(name));
    std::vector<int> objects;
    // Bounds and object numbers come from one call, one entry for each page in page order.
    const QVector<QRectF> bounds = fz->allPageBounds(nullptr, &objects);
    int code = -1;
    const QString out = QString::fromLatin1(
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-pages"), file(name)}, &code));
    QCOMPARE(code, 0);
    // "page 3: 12 0 R"
    std::vector<int> expected;
    // Without the multiline option ^ would match only at the start of the whole output and just
    // the first page would be found. The line "page 3: 12 0 R" yields 12.
    const QRegularExpression pageLine(QStringLiteral("^page \\d+: (\\d+) 0 R"),
                                      QRegularExpression::MultilineOption);
    for (auto it = pageLine.globalMatch(out); it.hasNext();)
        expected.push_back(it.next().captured(1).toInt());
    // Checks that there is one box for each page qpdf lists, before the numbers are compared in
    // order.
    QCOMPARE(int(expected.size()), bounds.size());
    QCOMPARE(objects, expected);
}

void TestPdfHostDocument::pageSizesHoldThroughTheFirstCommand()
{
    // The first command builds the page list from the sizes read at opening: each page keeps
    // its own size (mixed sizes and rotations), and a reverse only reorders them.
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(file("mixed.pdf"), &error);
    QVERIFY2(doc, qPrintable(error));
    // Opened from the file, which still has the old order, so it can serve as the reference after
    // the reverse.
    std::unique_ptr<KFzDocument> fz = KFzDocument::open(file("mixed.pdf"));
    const int count = doc->pageCount();
    QVERIFY(count > 2);
    // With five pages this is ReversePages(0, 4, 2, nullptr): page i afterwards is the former page
    // 4 - i. Pages 0 and 4 share a size and page 2 stays in the middle, so the swap shows in pages
    // 1 and 3, which become 200 x 300 and 612 x 792.
    QCOMPARE(doc->ReversePages(0, count - 1, count / 2, nullptr), S_OK);
    QCOMPARE(doc->pageCount(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(doc->pageSize(i), KFzPage::load(*fz, count - 1 - i)->bounds().size());
}

void TestPdfHostDocument::pageSizesAgreeWithPdfinfo()
{
    if (!hasTool("pdfinfo"))
        QSKIP("pdfinfo is not installed");
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(file("mixed.pdf"), &error);
    QVERIFY2(doc, qPrintable(error));
    // Giving a page range makes pdfinfo print a size and a rotation line for each page instead of
    // one size for the file.
    const QString out = QString::fromLatin1(runTool(
        QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                    QString::number(doc->pageCount()), file("mixed.pdf")}));
    // "Page    3 size: 595 x 842 pts (A4)" and "Page    3 rot:  90"; pdfinfo gives the box
    // before rotation.
    const QRegularExpression sizeLine(
        QStringLiteral("Page\\s+(\\d+) size:\\s+([\\d.]+) x ([\\d.]+)"));
    const QRegularExpression rotLine(QStringLiteral("Page\\s+(\\d+) rot:\\s+(\\d+)"));
    QMap<int, QSizeF> sizes;
    QMap<int, int> rotations;
    for (auto it = sizeLine.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        // pdfinfo counts pages from 1, the document from 0, so "Page 3" is stored under key 2.
        sizes[m.captured(1).toInt() - 1] =
            QSizeF(m.captured(2).toDouble(), m.captured(3).toDouble());
    }
    for (auto it = rotLine.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        rotations[m.captured(1).toInt() - 1] = m.captured(2).toInt();
    }
    // If the output did not match the expression the map would be too small; this stops the test
    // before it compares against sizes that were never read.
    QCOMPARE(sizes.size(), doc->pageCount());
    for (int i = 0; i < doc->pageCount(); ++i) {
        QSizeF expected = sizes.value(i);
        // True for 90 and 270, where width and height change places, and false for 0 and 180. Page
        // 3 is listed as 595 x 842 with rotation 90, so 842 x 595 is expected. A page without a
        // rotation line counts as 0.
        if (rotations.value(i) % 180 == 90)
            expected.transpose();
        QCOMPARE(doc->pageSize(i), expected);
    }
}

void TestPdfHostDocument::refusesPageSizeOutOfRange()
{
    // Starting from -1 shows that a refused call still writes its outputs: both must come back as
    // 0.
    float w = -1, h = -1;
    // The page count is the first index past the end, since pages are numbered from 0.
    QCOMPARE(m_doc->GetPageSize(m_doc->GetPageCount(), &w, &h), E_INVALIDARG);
    QCOMPARE(w, 0.0f);
    QCOMPARE(h, 0.0f);
    QCOMPARE(m_doc->GetPageSize(-1, &w, &h), E_INVALIDARG);
    QVERIFY(!m_doc->pageSize(-1).isValid());
}

// The identifier is handed out as lower-case hex, two digits for each byte. The 16 bytes of the
// known one give 32 digits.
void TestPdfHostDocument::fileIdIsFirstTrailerIdString()
{
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(file("mixed.pdf"), &error);
    QVERIFY2(doc, qPrintable(error));
    QString id;
    QCOMPARE(doc->GetFileId(&id), S_OK);
    QCOMPARE(id, QStringLiteral("00a1b2c3d4e5f60718293a4b5c6d7e8f"));
    QCOMPARE(doc->fileId(), id);

    // The bundled sample names itself in its identifier.
    QCOMPARE(m_doc->fileId(), QString::fromLatin1(QByteArray("folioshift-sample").toHex()));
}

void TestPdfHostDocument::fileIdAgreesWithQpdf()
{
    if (!hasTool("qpdf"))
        QSKIP("qpdf is not installed");
    const QString trailer = QString::fromLatin1(runTool(
        QStringLiteral("qpdf"), {QStringLiteral("--show-object=trailer"), file("mixed.pdf")}));
    // Takes the first of the strings in the /ID array. qpdf prints it between angle brackets
    // because its bytes are not printable; the result is put in lower case to match the document's
    // form.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("/ID \\[ <([0-9a-fA-F]+)>")).match(trailer);
    QVERIFY2(m.hasMatch(), qPrintable(trailer));
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(file("mixed.pdf"), &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->fileId(), m.captured(1).toLower());
}

void TestPdfHostDocument::fileIdIsEmptyWithoutId()
{
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(file("five.pdf"), &error);
    QVERIFY2(doc, qPrintable(error));
    // The old text has to be replaced. A file without an identifier is not an error: the call
    // succeeds and leaves the string empty.
    QString id = QStringLiteral("stale");
    QCOMPARE(doc->GetFileId(&id), S_OK);
    QVERIFY(id.isEmpty());
}

void TestPdfHostDocument::integrityValueIsSha256OfFile()
{
    const QString path = foliotest::dataFile(QStringLiteral("sample.pdf"));
    QString value;
    QCOMPARE(m_doc->GetIntegrityCheckValue(&value), S_OK);
    // A SHA-256 value is 32 bytes, hence 64 hex digits, and they are expected in lower case.
    QCOMPARE(value.size(), 64);
    QCOMPARE(value, value.toLower());
    QCOMPARE(value, sha256Of(path));
    if (hasTool("sha256sum")) {
        const QByteArray out = runTool(QStringLiteral("sha256sum"), {path});
        // sha256sum prints the file name after the value, so only the first 64 characters are
        // compared.
        QCOMPARE(value, QString::fromLatin1(out.left(64)));
    }
}

// Each row names a file that must be refused and a piece of the message that tells the cause. Only
// a piece is compared, so the rest of the wording can change.
void TestPdfHostDocument::refusesUnopenableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // a part of the message
    QTest::addRow("missing") << "missing.pdf"
                             << "does not exist";
    QTest::addRow("text file") << "notes.txt"
                               << "not a PDF file";
    QTest::addRow("empty file") << "empty.pdf"
                                << "not a PDF file";
    QTest::addRow("header only") << "header-only.pdf"
                                 << "";
    QTest::addRow("folder") << "folder.pdf"
                            << "folder";
    QTest::addRow("pipe") << "pipe.pdf"
                          << "not a regular file";
    QTest::addRow("pages lost") << "lost-pages.pdf"
                                << "no page could be recovered";
}

// A refusal gives no document and a one-line message that starts with the bare file name, not the
// path, as in "cannot open notes.txt: ", followed by a cause.
void TestPdfHostDocument::refusesUnopenableFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(file(name), &error);
    QVERIFY(!doc);
    const QString prefix = QStringLiteral("cannot open %1: ").arg(name);
    QVERIFY2(error.startsWith(prefix), qPrintable(error));
    QVERIFY2(error.size() > prefix.size(), qPrintable(error));
    QVERIFY2(!error.contains(QLatin1Char('\n')), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // Without a place for the message it still refuses, quietly.
    QVERIFY(!KPdfHostDocument::open(file(name), nullptr));
}

void TestPdfHostDocument::refusesPasswordProtectedFile()
{
    if (!hasTool("qpdf"))
        QSKIP("qpdf is not installed");
    const QString locked = file("locked.pdf");
    int code = -1;
    // The arguments after --encrypt are the user password, the owner password and the key length.
    // With a user password set, the file cannot be opened without asking for one.
    runTool(QStringLiteral("qpdf"),
            {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
             QStringLiteral("256"), QStringLiteral("--"), file("five.pdf"), locked},
            &code);
    QCOMPARE(code, 0);
    QString error;
    QVERIFY(!KPdfHostDocument::open(locked, &error));
    QVERIFY2(error.startsWith(QStringLiteral("cannot open locked.pdf: ")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("password")), qPrintable(error));
}

// The file is cut short, yet all five pages must be found. The warnings are what sets such an
// opening apart from that of a sound file, for which other tests expect none.
void TestPdfHostDocument::opensRepairableFileWithWarnings()
{
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(file("no-xref.pdf"), &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->GetPageCount(), 5);
    QVERIFY(!doc->warnings().isEmpty());
}

void TestPdfHostDocument::correctsImplausiblePageCount()
{
    // Without the correction this file would mean looking for 99,999,999 pages.
    QFile five(file("five.pdf"));
    QVERIFY(five.open(QIODevice::ReadOnly));
    QByteArray bytes = five.readAll();
    // Makes sure the text is there to be replaced; otherwise the copy would be an unchanged file.
    QVERIFY(bytes.contains("/Count 5"));
    // The new text is seven bytes longer, so what follows it moves while offsets recorded in the
    // file keep their old values. The document must cope with that as well as with the false
    // count.
    bytes.replace("/Count 5", "/Count 99999999");
    const QString path = file("count-lies.pdf");
    QFile lying(path);
    QVERIFY(lying.open(QIODevice::WriteOnly));
    lying.write(bytes);
    lying.close();

    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->GetPageCount(), 5);
    QVERIFY2(
        doc->warnings().join('\n').contains(QStringLiteral("claims 99999999 pages but holds 5")),
        qPrintable(doc->warnings().join('\n')));
    // The renderer opens the file by itself and must arrive at the same count; drawing index 4
    // shows that the last real page can be reached.
    KPdfPageRenderer renderer(path);
    QCOMPARE(renderer.pageCount(), 5);
    QVERIFY(!renderer.render(4, 50).isNull());
}

// Having no pages is a valid state and not damage: the document opens, counts 0 and has no
// warnings. A file whose page tree is lost is refused instead.
void TestPdfHostDocument::opensSoundFileWithoutPages()
{
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(file("no-pages.pdf"), &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->GetPageCount(), 0);
    QCOMPARE(doc->view()->GetPageCount(), 0);
    QVERIFY(doc->warnings().isEmpty());
}

void TestPdfHostDocument::neverWritesTheFile()
{
    const QString path = file("five.pdf");
    const QString before = sha256Of(path);
    // The time is compared besides the hash, because writing back the same bytes would leave the
    // hash as it was.
    const QDateTime modified = QFileInfo(path).lastModified();
    {
        QString error;
        KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
        QVERIFY2(doc, qPrintable(error));
        // State changes and the closing of the document at the end of this block both lie before
        // the comparison, so a write at either point would be noticed.
        doc->SetTemporaryFile(true);
        doc->UpdateState();
    }
    QCOMPARE(sha256Of(path), before);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
}

void TestPdfHostDocument::selectionProviderAnswersDocumentSelection_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("isList");
    QTest::addColumn<QVector<int>>("pages");
    QTest::addRow("range") << 2 << 5 << false << QVector<int>();
    // The list is out of order and names page 2 twice; it has to come back exactly so, neither
    // sorted nor thinned out.
    QTest::addRow("list") << -1 << -1 << true << QVector<int>{6, 0, 2, 2};
    QTest::addRow("empty") << -1 << -1 << false << QVector<int>();
}

void TestPdfHostDocument::selectionProviderAnswersDocumentSelection()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, isList);
    QFETCH(QVector<int>, pages);

    KComPtr<IKPageSelectionProvider> provider;
    // Fetched before the selection is set. The same provider must later answer with the new one,
    // so it has to read from the document at each call.
    QCOMPARE(m_doc->GetPageSelectionProvider(provider.put()), S_OK);
    QVERIFY(provider);

    // Nothing set: the empty record.
    KPdfPageSelection answer;
    // A leftover value, to show that the answer is overwritten in full even when nothing is
    // selected.
    answer.first = 7;
    QCOMPARE(provider->GetSelection(&answer), S_OK);
    QCOMPARE(answer, KPdfPageSelection());

    KPdfPageSelection set;
    set.first = first;
    set.last = last;
    set.isList = isList;
    set.pages.assign(pages.cbegin(), pages.cend());
    m_doc->setDocumentSelection(set);
    QCOMPARE(provider->GetSelection(&answer), S_OK);
    QCOMPARE(answer, set);
    QCOMPARE(m_doc->documentSelection(), set);
}

void TestPdfHostDocument::editingKnobsHaveIdleDefaults()
{
    IKDocument* doc = m_doc.get();
    QCOMPARE(doc->HasUnsavedContent(), 0);
    QCOMPARE(doc->IsModified(), false);
    QCOMPARE(doc->HasPendingInput(), false);
    QCOMPARE(doc->IsModifiedAfterInput(), false);
    QCOMPARE(doc->IsBlocking(), 0);
    QCOMPARE(doc->GetLocalRightsMode(), 1);
    QCOMPARE(doc->GetToolMode(), 0);
    QCOMPARE(doc->GetState(), 0);
    QCOMPARE(doc->UpdateState(), S_OK);
    QCOMPARE(doc->FlushPendingInput(), S_OK);

    // An address that is not null and is never followed. It shows that the failing call clears the
    // output instead of leaving the caller with a stale pointer.
    IKEditor* editor = reinterpret_cast<IKEditor*>(this);
    QCOMPARE(doc->GetActiveEditor(&editor), E_FAIL);
    QVERIFY(!editor);
    KComPtr<IKEditAction> action;
    // Unlike the editor, the edit action is there even when nothing is being edited, and finishing
    // it reports success.
    QCOMPARE(doc->GetEditAction(action.put()), S_OK);
    QVERIFY(action);
    QCOMPARE(action->FinishEditAction(true, 0, 0), true);
    KComPtr<IKPendingState> pending;
    // Any failure code will do here; what matters is that no object is handed out.
    QVERIFY(kFailed(doc->GetPendingState(pending.put())));
    QVERIFY(!pending);
    KComPtr<IKDocAction> endEdit;
    QVERIFY(kFailed(doc->GetCurrentEditObject(endEdit.put())));
    QVERIFY(!endEdit);

    const KPdfEditingKnobs knobs = m_doc->editingKnobs();
    QCOMPARE(knobs.temporaryFile, false);
    QCOMPARE(knobs.imported, false);
}

// Sets the knobs away from their idle values and reads them back through the interface, so each
// answer must come from the knobs and not from a constant.
void TestPdfHostDocument::editingKnobsCanBeChanged()
{
    KPdfEditingKnobs knobs;
    knobs.unsavedContent = 1;
    knobs.modified = true;
    knobs.pendingInput = true;
    knobs.modifiedAfterInput = true;
    knobs.blocking = 1;
    knobs.localRightsMode = 0;
    knobs.hasActiveEditor = true;
    knobs.editorMayLeave = false;
    knobs.finishEditAction = false;
    knobs.toolMode = 5;
    knobs.hasPendingState = true;
    knobs.hasCurrentEditObject = true;
    knobs.permissionEnforcement = 0;
    m_doc->setEditingKnobs(knobs);

    IKDocument* doc = m_doc.get();
    QCOMPARE(doc->GetPermissionEnforcement(), 0);
    QCOMPARE(doc->HasUnsavedContent(), 1);
    QCOMPARE(doc->IsModified(), true);
    QCOMPARE(doc->IsModifiedAfterInput(), true);
    QCOMPARE(doc->IsBlocking(), 1);
    QCOMPARE(doc->GetLocalRightsMode(), 0);
    QCOMPARE(doc->GetToolMode(), 5);
    QCOMPARE(doc->HasPendingInput(), true);
    // Flushing uses up the pending input: the knob was true just before and must be false right
    // after.
    QCOMPARE(doc->FlushPendingInput(), S_OK);
    QCOMPARE(doc->HasPendingInput(), false);

    // The knobs also decide which helper objects exist. With these three switched on, calls that
    // fail on an idle document hand out an object that works.
    KComPtr<IKEditor> editor;
    QCOMPARE(doc->GetActiveEditor(editor.put()), S_OK);
    QVERIFY(editor);
    QCOMPARE(editor->MayLeave(), false);
    KComPtr<IKEditAction> action;
    QCOMPARE(doc->GetEditAction(action.put()), S_OK);
    QCOMPARE(action->FinishEditAction(true, 0, 0), false);
    KComPtr<IKPendingState> pending;
    QCOMPARE(doc->GetPendingState(pending.put()), S_OK);
    QCOMPARE(pending->Reset(0), S_OK);
    KComPtr<IKDocAction> endEdit;
    QCOMPARE(doc->GetCurrentEditObject(endEdit.put()), S_OK);
    QCOMPARE(endEdit->Invoke(), S_OK);

    // These setters write into the same knobs the test reads back, so a host can see what a
    // command has marked.
    QCOMPARE(doc->SetTemporaryFile(true), S_OK);
    QCOMPARE(doc->SetImported(true), S_OK);
    QCOMPARE(m_doc->editingKnobs().temporaryFile, true);
    QCOMPARE(m_doc->editingKnobs().imported, true);
}

// The editor is an object of its own but acts on the document that handed it out: discarding
// clears both the unsaved content and the modified mark.
void TestPdfHostDocument::editorDiscardClearsUnsavedContent()
{
    KPdfEditingKnobs knobs;
    knobs.unsavedContent = 1;
    knobs.modified = true;
    knobs.hasActiveEditor = true;
    m_doc->setEditingKnobs(knobs);
    KComPtr<IKEditor> editor;
    QCOMPARE(m_doc->GetActiveEditor(editor.put()), S_OK);
    QCOMPARE(editor->DiscardContent(), S_OK);
    QCOMPARE(m_doc->HasUnsavedContent(), 0);
    QCOMPARE(m_doc->IsModified(), false);
}

void TestPdfHostDocument::savePromptAsksHandler()
{
    const char16_t message[] = u"Save?";
    // Without a handler the prompt answers 1 by itself. With one, the handler's value is passed on
    // unchanged, here 2.
    QCOMPARE(m_doc->SavePrompt(message, 0, 0, 0, QString(), 0), 1);
    int asked = 0;
    m_doc->setSavePromptHandler([&asked] {
        ++asked;
        return 2;
    });
    QCOMPARE(m_doc->SavePrompt(message, 0, 0, 0, QString(), 0), 2);
    QCOMPARE(asked, 1);
    // Taking the handler away brings back the answer 1. It also ends the use of the local counter,
    // which the handler holds by reference, before that goes out of scope.
    m_doc->setSavePromptHandler(nullptr);
    QCOMPARE(m_doc->SavePrompt(message, 0, 0, 0, QString(), 0), 1);
}

void TestPdfHostDocument::permissionsOfUnencryptedFileAllowAssembling()
{
    const std::uint32_t flags = m_doc->GetPermissionFlags();
    // All bits set but the lowest two, which the PDF format keeps at 0. The bit 0x400 tested next
    // is the one for assembling the document: inserting, turning and deleting pages.
    QCOMPARE(flags, 0xFFFFFFFCu);
    QVERIFY(flags & 0x400u);
    QCOMPARE(m_doc->GetPermissionEnforcement(), 1);
    KComPtr<IKPermissionGuard> guard;
    // There is no guard and no rights object for such a file: both calls fail and leave their
    // pointers empty.
    QCOMPARE(m_doc->GetPermissionGuard(guard.put()), E_FAIL);
    QVERIFY(!guard);
    KComPtr<IKRightsObject> rights;
    QCOMPARE(m_doc->GetRightsObject(rights.put()), E_FAIL);
    QVERIFY(!rights);
}

void TestPdfHostDocument::permissionsOfEncryptedFileForbidAssembling()
{
    if (!hasTool("qpdf"))
        QSKIP("qpdf is not installed");
    const QString encrypted = file("no-assembling.pdf");
    int code = -1;
    runTool(QStringLiteral("qpdf"),
            {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), QStringLiteral("256"),
             QStringLiteral("--assemble=n"), QStringLiteral("--"), file("five.pdf"), encrypted},
            &code);
    QCOMPARE(code, 0);
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(encrypted, &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->GetPageCount(), 5);
    const std::uint32_t flags = doc->GetPermissionFlags();
    // Clearing 0x400 from 0xFFFFFFFC leaves 0xFFFFFBFC, which read as a signed number is -4 - 1024
    // = -1028.
    QVERIFY(!(flags & 0x400u));
    // Everything else stays allowed, as qpdf wrote it (P = -1028).
    QCOMPARE(flags, 0xFFFFFBFCu);
}

// The preparation can be run on the document directly or through an object it hands out; both ways
// must succeed.
void TestPdfHostDocument::preparationCallsSucceed()
{
    QCOMPARE(m_doc->PreparePageOperation(), S_OK);
    KComPtr<IKDocAction> preparer;
    QCOMPARE(m_doc->GetPageOperationPreparer(preparer.put()), S_OK);
    QVERIFY(preparer);
    QCOMPARE(preparer->Invoke(), S_OK);
    QCOMPARE(m_doc->NotifyPagesInserted(), S_OK);
}

void TestPdfHostDocument::cloudFileEntryIsEmpty()
{
    // Filled beforehand, so that empty fields afterwards prove that the call cleared them.
    CloudFileEntry entry{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QCOMPARE(m_doc->GetCloudFileEntry(&entry), S_OK);
    QVERIFY(entry.fileId.isEmpty());
    QVERIFY(entry.groupId.isEmpty());
    QVERIFY(entry.path.isEmpty());
}

void TestPdfHostDocument::queriesTheDocumentInterfaces()
{
    KComPtr<IKDocument> document = kQuery<IKDocument>(m_doc.get());
    KComPtr<IKPdfDocument> pdf = document.query<IKPdfDocument>();
    KComPtr<IUnknown> unknown = document.query<IUnknown>();
    QVERIFY(document && pdf && unknown);
    // Both queries must lead to the same object, so the pointers agree once brought to the same
    // type.
    QCOMPARE(static_cast<IKDocument*>(pdf.get()), document.get());
    void* other = this;
    // The view is a separate object, so the document does not answer for its interface and must
    // clear the output on refusal.
    QCOMPARE(m_doc->QueryInterface(kiidOf<IKPdfView>(), &other), E_NOINTERFACE);
    QVERIFY(!other);

    KComPtr<IKPageSelectionProvider> provider;
    QCOMPARE(m_doc->GetPageSelectionProvider(provider.put()), S_OK);
    QVERIFY(provider.query<IKPageSelectionProvider>());
    // The provider does not pass for the document either, although it keeps it alive.
    QVERIFY(!provider.query<IKDocument>());
}

void TestPdfHostDocument::countsReferences()
{
    // An answer of 2 means that m_doc held the only reference. The document's view and frame must
    // not count as holders, or it could never be freed.
    QCOMPARE(m_doc->AddRef(), 2u);
    QCOMPARE(m_doc->Release(), 1u);
    // A part handed out keeps the document alive.
    KComPtr<IKPageSelectionProvider> provider;
    QCOMPARE(m_doc->GetPageSelectionProvider(provider.put()), S_OK);
    // The provider adds one: m_doc and the provider make 2, and this call makes 3.
    QCOMPARE(m_doc->AddRef(), 3u);
    QCOMPARE(m_doc->Release(), 2u);
    // Leaves the provider's reference as the last one, so the call below must still find a living
    // document.
    m_doc.reset();
    KPdfPageSelection answer;
    QCOMPARE(provider->GetSelection(&answer), S_OK);
    QVERIFY(answer.isEmpty());
}

void TestPdfHostDocument::handsOutItsViewAndFrame()
{
    KPdfHostView* view = m_doc->view();
    QVERIFY(view);
    QCOMPARE(view->document(), m_doc.get());

    KComPtr<IUnknown> viewObject;
    QCOMPARE(m_doc->GetView(viewObject.put()), S_OK);
    // A class with several interfaces has a different address for each of them, so the view is
    // brought to IKView before the bare addresses are compared.
    QCOMPARE(static_cast<void*>(viewObject.get()), static_cast<void*>(static_cast<IKView*>(view)));
    KComPtr<IKPdfView> pdfView = viewObject.query<IKPdfView>();
    QCOMPARE(pdfView.get(), static_cast<IKPdfView*>(view));
    QVERIFY(viewObject.query<IKView>());

    IUnknown* frame = m_doc->frame();
    QVERIFY(frame);
    // Asking an object for IUnknown must give the same pointer each time, since COM tells objects
    // apart by it.
    KComPtr<IUnknown> same = kQuery<IUnknown>(frame);
    QCOMPARE(same.get(), frame);
    void* other = this;
    QCOMPARE(frame->QueryInterface(kiidOf<IKPdfView>(), &other), E_NOINTERFACE);
    QVERIFY(!other);
}

// The frame is the insert source: it opens a file as a document the caller owns, and refuses a
// file that does not open.
void TestPdfHostDocument::frameOpensFilesAsInsertSource()
{
    // The insert source is not a separate object to look up; it is reached by querying the
    // document's frame.
    KComPtr<IKPdfInsertSource> source = kQuery<IKPdfInsertSource>(m_doc->frame());
    QVERIFY(source);
    // Kept in a variable because the call gets a bare pointer into it.
    const std::u16string path = m_doc->filePath().toStdU16String();
    KComPtr<IKDocument> opened;
    QCOMPARE(source->OpenFile(path.c_str(), -1, 0, 0, 0, 1, opened.put(), 0, 0, 0), S_OK);
    QVERIFY(opened);
    // Opening the same path again must make a new document, not hand back the one already open.
    QVERIFY(opened.get() != static_cast<IKDocument*>(m_doc.get()));
    QCOMPARE(opened->GetPageCount(), m_doc->GetPageCount());
    QCOMPARE(opened->SetTemporaryFile(true), S_OK);

    const std::u16string missing =
        (m_doc->filePath() + QStringLiteral(".missing")).toStdU16String();
    // Not null and never followed, so that the check after the failed call shows the pointer was
    // cleared.
    IKDocument* none = reinterpret_cast<IKDocument*>(this);
    QCOMPARE(source->OpenFile(missing.c_str(), -1, 0, 0, 0, 1, &none, 0, 0, 0), E_FAIL);
    QVERIFY(!none);
}

void TestPdfHostDocument::viewOutlivesDocument()
{
    // The test takes its own references first; view() and frame() return plain pointers, which
    // would not keep the objects alive past the reset below.
    KComPtr<KPdfHostView> view(m_doc->view());
    KComPtr<IUnknown> frame(m_doc->frame());
    QCOMPARE(view->GetPageCount(), 12);
    m_doc.reset();
    // The document cuts the link when it goes. The view then answers with zeros instead of
    // reaching into a document that is gone.
    QVERIFY(!view->document());
    QCOMPARE(view->GetPageCount(), 0);
    QCOMPARE(view->GetState(), 0);
    // An answer of 2 means the test held the last reference, so the document has given up its own.
    QCOMPARE(frame->AddRef(), 2u);
    QCOMPARE(frame->Release(), 1u);
}

FOLIO_TEST_MAIN(TestPdfHostDocument)
#include "tst_pdfhostdocument.moc"
