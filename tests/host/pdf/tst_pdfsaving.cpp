// SPDX-License-Identifier: AGPL-3.0-or-later
// Saving: the incremental update after the original bytes, the full garbage-collected rewrite,
// the atomic replacement of the target, and what a failed write leaves behind.

#include "foliotest.h"

#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfpagesoperaparam.h"
#include "pdftestsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using pdftest::Callback;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

KPdfPagesOperaParam deleteRange(int first, int last)
{
    KPdfPagesOperaParam p;
    p.kind = KPdfOperaDeletePages;
    p.range.first = first;
    p.range.last = last;
    return p;
}

// Page objects in a file, live or not, as qpdf lists them.
int pageObjects(const QString& path)
{
    const QByteArray json =
        pdftest::runTool(QStringLiteral("qpdf"),
                         {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), path});
    return json.count("\"/Type\": \"/Page\"");
}

// Subsections of the file's last classic xref table (the newest update's); -1 when the last
// startxref names no table.
int lastXrefSubsections(const QByteArray& bytes)
{
    const int start = bytes.lastIndexOf("startxref");
    if (start < 0)
        return -1;
    const int xref = bytes.mid(start + 9, 32).simplified().split(' ').value(0).toInt();
    const int trailer = bytes.indexOf("trailer", xref);
    if (!bytes.mid(xref).startsWith("xref") || trailer < 0)
        return -1;
    int subsections = 0;
    for (const QByteArray& line : bytes.mid(xref + 4, trailer - xref - 4).split('\n')) {
        if (line.simplified().split(' ').size() == 2)
            ++subsections;
    }
    return subsections;
}

// Each page object of a file as its bytes stand ("N G obj ... endobj"), keyed by number: the
// dictionaries whose /Type is /Page, outside object streams.
QMap<int, QByteArray> plainPageObjects(const QByteArray& bytes)
{
    QMap<int, QByteArray> out;
    static const QRegularExpression object(QStringLiteral("(?:^|[\\r\\n])(\\d+) (\\d+) obj\\b"));
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    const QString text = QString::fromLatin1(bytes);
    QRegularExpressionMatchIterator it = object.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int begin = m.capturedStart(1);
        const int end = text.indexOf(QLatin1String("endobj"), begin);
        if (end < 0)
            break;
        const QString body = text.mid(begin, end + 6 - begin);
        if (page.match(body).hasMatch() && !body.contains(QLatin1String("stream")))
            out.insert(m.captured(1).toInt(), body.toLatin1());
    }
    return out;
}

// Objects of `path` that qpdf calls object streams.
int objectStreams(const QString& path)
{
    const QByteArray json = pdftest::runTool(
        QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"),
                                 QStringLiteral("--decode-level=none"), path});
    return json.count("\"/Type\": \"/ObjStm\"");
}

// A page command on an open document, and the order of the source's pages it leaves (-1 for a
// new blank page).
QVector<int> runCommand(KPdfHostDocument* doc, const QString& command, int pages)
{
    Callback callback;
    QVector<int> order;
    for (int i = 0; i < pages; ++i)
        order << i;
    if (command == QLatin1String("reverse")) {
        if (doc->ReversePages(0, pages - 1, pages / 2, &callback) != S_OK)
            return {};
        std::reverse(order.begin(), order.end());
    } else if (command == QLatin1String("reverse, undo, delete, redo")) {
        // The history's lists go back into the tree that later commands reshaped.
        if (doc->ReversePages(0, pages - 1, pages / 2, &callback) != S_OK || !doc->undo())
            return {};
        KPdfPagesOperaParam p;
        p.kind = KPdfOperaDeletePages;
        p.range.first = 10;
        p.range.last = 19;
        if (doc->DeletePages(&p, &callback) != S_OK || !doc->undo() || !doc->redo())
            return {};
        order.remove(10, 10);
    } else if (command == QLatin1String("reverse part")) {
        const int first = 4;
        const int last = pages - 8;
        if (doc->ReversePages(first, last, (last - first + 1) / 2, &callback) != S_OK)
            return {};
        std::reverse(order.begin() + first, order.begin() + last + 1);
    } else if (command == QLatin1String("delete")) {
        KPdfPagesOperaParam p;
        p.kind = KPdfOperaDeletePages;
        p.range.isList = true;
        for (int i = 3; i < pages; i += 7)
            p.range.pages.push_back(i);
        if (doc->DeletePages(&p, &callback) != S_OK)
            return {};
        for (auto it = p.range.pages.rbegin(); it != p.range.pages.rend(); ++it)
            order.remove(*it);
    } else if (command == QLatin1String("insert")) {
        KPdfInsertPagesRequest r;
        r.count = 2;
        r.param.kind = KPdfOperaBlankPages;
        r.param.range.isList = true;
        r.param.range.pages = {0, pages / 2, pages - 1};
        r.setSizePoints(200, 300);
        if (doc->InsertBlankPages(&r, &callback) != S_OK)
            return {};
        for (int at : {pages - 1, pages / 2, 0})
            order.insert(at + 1, 2, -1);
    }
    return order;
}

// The decoded content of each of the `pages` pages of `path` (empty for a page without any).
QList<QByteArray> contentsOf(const QString& path, int pages)
{
    QList<QByteArray> out = pdftest::pageContents(path);
    while (out.size() < pages)
        out << QByteArray();
    return out;
}

// What each page of `order` shows, from the source's decoded contents (empty for a blank page).
QList<QByteArray> expectedContents(const QList<QByteArray>& source, const QVector<int>& order)
{
    QList<QByteArray> out;
    for (int i : order)
        out << (i >= 0 ? source.value(i) : QByteArray());
    return out;
}

// Limits the size of files this process writes, for as long as it lives; a write past the limit
// fails (EFBIG) instead of raising SIGXFSZ. Works for root too, unlike a read-only folder.
struct FileSizeLimit
{
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    rlimit m_saved;
    void (*m_handler)(int);
};

// A small PDF file written by hand, to put the writer in front of what generators rarely make:
// an indirect stream length, stream data and strings holding the words that end objects,
// comments between objects, and an object nothing refers to. `contentLength` overrides the
// first page's /Length (a wrong one).
QByteArray handMadePdf(int contentLength = -1)
{
    const QByteArray first = "BT /F1 24 Tf 72 700 Td (Page 1) Tj ET\n";
    const QByteArray second =
        "BT /F1 24 Tf 72 700 Td (Page 2) Tj ET\n% endstream\nendobj\n9 0 obj\n";
    const QByteArray length = QByteArray::number(contentLength >= 0 ? contentLength : first.size());
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R\n"
        "   /Resources << /Font << /F1 8 0 R >> >> >>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 7 0 R"
        "/Resources<</Font<</F1 8 0 R>>>>>>",
        contentLength >= 0 ? "<< /Length " + length + " >>\nstream\n" + first + "endstream"
                           : "<< /Length 6 0 R >>\nstream\n" + first + "endstream",
        length,
        "<< /Length " + QByteArray::number(second.size()) + " >>\nstream\r\n" + second +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Title (Tricky \\) endobj 5 0 R \\(nested\\) %not a comment)   /Keep [10 0 R] >>",
        "(kept)",
        "(ORPHAN)",
    };
    QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        pdf += "% object " + QByteArray::number(i + 1) + " follows\n";
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f\r\n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R /Info 9 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

class TestPdfSaving : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void neverTouchesTheSourceBeforeSaving();
    void saveAppendsAnIncrementalUpdate();
    void repeatedSavesStayValid();
    void saveAsWritesAFullCollectedFile_data();
    void saveAsWritesAFullCollectedFile();
    void fullSaveKeepsEveryObjectItNeeds_data();
    void fullSaveKeepsEveryObjectItNeeds();
    void commandOnNestedTreeKeepsPagesInFewXrefSubsections_data();
    void commandOnNestedTreeKeepsPagesInFewXrefSubsections();
    void commandOnNestedTreeWritesOnlyWhatMoves_data();
    void commandOnNestedTreeWritesOnlyWhatMoves();
    void savesKeepObjectStreamsAndTheFileSize_data();
    void savesKeepObjectStreamsAndTheFileSize();
    void fullSaveSurvivesDamagedObjects();
    void unreadableObjectLeavesTheDocumentWhole();
    void historySurvivesSaving();
    void integrityValueStaysThatOfTheFileOpened();
    void isModifiedUntilSaved();
    void failedWriteLeavesTargetIntact();
    void unwritableFolderLeavesTargetIntact();
    void savesEncryptedFileKeepingItsEncryption();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_original;
    KComPtr<KPdfHostDocument> m_doc;
};

void TestPdfSaving::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!pdftest::hasTool("pdftotext") || !pdftest::hasTool("qpdf"))
        QSKIP("needs pdftotext and qpdf");
    QString error;
    QVERIFY2(KPdfFixtures::writeNumberedPdf(m_dir.filePath(QStringLiteral("n10.pdf")), 10,
                                            QSizeF(612, 792), &error),
             qPrintable(error));
}

void TestPdfSaving::init()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("work"));
    m_path = m_dir.filePath(QStringLiteral("work/doc.pdf"));
    QFile::remove(m_path);
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("n10.pdf")), m_path));
    m_original = readAll(m_path);
    QString error;
    m_doc = KPdfHostDocument::open(m_path, &error);
    QVERIFY2(m_doc, qPrintable(error));
}

void TestPdfSaving::cleanup()
{
    m_doc.reset();
    QDir work(m_dir.filePath(QStringLiteral("work")));
    QFile(work.path())
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    work.removeRecursively();
}

void TestPdfSaving::neverTouchesTheSourceBeforeSaving()
{
    Callback callback;
    const KPdfPagesOperaParam del = deleteRange(0, 2);
    QCOMPARE(m_doc->DeletePages(&del, &callback), S_OK);
    QCOMPARE(m_doc->ReversePages(0, 6, 3, &callback), S_OK);
    QVERIFY(m_doc->undo());
    QCOMPARE(readAll(m_path), m_original);
}

void TestPdfSaving::saveAppendsAnIncrementalUpdate()
{
    Callback callback;
    QCOMPARE(m_doc->ReversePages(0, 9, 5, &callback), S_OK);
    QString error;
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    const QByteArray saved = readAll(m_path);
    QVERIFY(saved.size() > m_original.size());
    QVERIFY(saved.startsWith(m_original));
    // Only the page tree changed: the update is small.
    QVERIFY2(saved.size() - m_original.size() < 2000,
             qPrintable(QString::number(saved.size() - m_original.size())));
    QCOMPARE(pdftest::qpdfCheck(m_path), 0);
    QCOMPARE(pdftest::pageLabels(m_path, 10), QStringLiteral("10 9 8 7 6 5 4 3 2 1"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("work"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("doc.pdf")});
}

void TestPdfSaving::repeatedSavesStayValid()
{
    Callback callback;
    QString error;
    const KPdfPagesOperaParam del = deleteRange(0, 0);
    QCOMPARE(m_doc->DeletePages(&del, &callback), S_OK);
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    QCOMPARE(m_doc->ReversePages(0, 8, 4, &callback), S_OK);
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    const QByteArray saved = readAll(m_path);
    QVERIFY(saved.startsWith(m_original));
    QCOMPARE(pdftest::qpdfCheck(m_path), 0);
    QCOMPARE(pdftest::pageLabels(m_path, 9), QStringLiteral("10 9 8 7 6 5 4 3 2"));
}

void TestPdfSaving::saveAsWritesAFullCollectedFile_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addRow("full") << false;
    QTest::addRow("compact") << true;
}

void TestPdfSaving::saveAsWritesAFullCollectedFile()
{
    QFETCH(bool, compact);
    Callback callback;
    const KPdfPagesOperaParam del = deleteRange(2, 7);
    QCOMPARE(m_doc->DeletePages(&del, &callback), S_OK);
    QString error;
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    // The incremental file still holds the deleted pages' objects.
    QCOMPARE(pageObjects(m_path), 10);
    const QString copy = m_dir.filePath(QStringLiteral("work/copy.pdf"));
    QVERIFY2(m_doc->saveAs(copy, compact, &error), qPrintable(error));
    QCOMPARE(m_doc->filePath(), copy);
    QVERIFY(!m_doc->isModified());
    QCOMPARE(pdftest::qpdfCheck(copy), 0);
    QCOMPARE(pdftest::qpdfPageCount(copy), 4);
    QCOMPARE(pageObjects(copy), 4);
    QCOMPARE(pdftest::pageLabels(copy, 4), QStringLiteral("1 2 9 10"));
    QVERIFY(!readAll(copy).startsWith(m_original));
    // Later saves go to the new file.
    QCOMPARE(m_doc->ReversePages(0, 3, 2, &callback), S_OK);
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    QCOMPARE(pdftest::qpdfCheck(copy), 0);
    QCOMPARE(pdftest::pageLabels(copy, 4), QStringLiteral("10 9 2 1"));
}

void TestPdfSaving::fullSaveKeepsEveryObjectItNeeds_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QByteArray>("mustContain");
    // The pages' texts in order when the source cannot show them (else read from it).
    QTest::addColumn<QString>("labels");
    // Whether the source's object streams are kept (unchanged objects stay in them).
    QTest::addColumn<bool>("objectStreams");
    const auto write = [this](const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    };
    const QString n10 = m_dir.filePath(QStringLiteral("n10.pdf"));
    QTest::addRow("generated") << n10 << 10 << QByteArray() << QString() << false;
    const QString objstm = m_dir.filePath(QStringLiteral("objstm.pdf"));
    pdftest::runTool(QStringLiteral("qpdf"),
                     {QStringLiteral("--object-streams=generate"), n10, objstm});
    QTest::addRow("object streams") << objstm << 10 << QByteArray() << QString() << true;
    const QString nested = m_dir.filePath(QStringLiteral("nested.pdf"));
    KPdfFixtures::writeNestedPdf(nested, 12, 3, QSizeF(300, 400));
    QTest::addRow("nested tree") << nested << 12 << QByteArray() << QString() << false;
    QTest::addRow("hand-made")
        << write(QStringLiteral("hand.pdf"), handMadePdf())
        << 2
        // As written, spaces included: copied, not printed anew.
        << QByteArray("(Tricky \\) endobj 5 0 R \\(nested\\) %not a comment)   /Keep [10 0 R] >>")
        << QString() << false;
    // Readers of the source show the objects after the first page's data on that page; the
    // saved file ends the data where its "endstream" stands.
    QTest::addRow("wrong stream length")
        << write(QStringLiteral("badlength.pdf"), handMadePdf(2000)) << 2 << QByteArray()
        << QStringLiteral("1 2") << false;
}

// A full save of a document changed in memory and on disk (an earlier incremental update):
// every page reads back in order, objects nothing reaches are gone, the rest is kept as it was.
void TestPdfSaving::fullSaveKeepsEveryObjectItNeeds()
{
    QFETCH(QString, source);
    QFETCH(int, pages);
    QFETCH(QByteArray, mustContain);
    QFETCH(QString, labels);
    QFETCH(bool, objectStreams);
    QVERIFY(QFileInfo::exists(source));
    const QString path = m_dir.filePath(QStringLiteral("work/source.pdf"));
    QFile::remove(path);
    QVERIFY(QFile::copy(source, path));
    QString error;
    Callback callback;
    QStringList expected = labels.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (expected.isEmpty())
        expected = pdftest::pageLabels(path, pages).split(QLatin1Char(' '));
    {
        // A first revision on disk: the first two pages swapped.
        KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
        QVERIFY2(doc, qPrintable(error));
        QCOMPARE(doc->ReversePages(0, 1, 1, &callback), S_OK);
        QVERIFY2(doc->save(&error), qPrintable(error));
    }
    std::swap(expected[0], expected[1]);
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->ReversePages(0, pages - 1, pages / 2, &callback), S_OK);
    std::reverse(expected.begin(), expected.end());
    const QString out = m_dir.filePath(QStringLiteral("work/full.pdf"));
    QVERIFY2(doc->saveAs(out, false, &error), qPrintable(error));

    QByteArray check;
    QCOMPARE(pdftest::qpdfCheck(out, &check), 0);
    QVERIFY2(!check.contains("WARNING"), check.constData());
    QCOMPARE(pdftest::pageLabels(out, pages), expected.join(QLatin1Char(' ')));
    QCOMPARE(pageObjects(out), pages);
    const QByteArray bytes = readAll(out);
    QVERIFY(!bytes.contains("ORPHAN"));
    QCOMPARE(bytes.contains("/ObjStm"), objectStreams);
    QVERIFY(bytes.contains(mustContain));
    if (!mustContain.isEmpty())
        QVERIFY(bytes.contains("(kept)"));
    // The document in memory is untouched by the save: it saves the same again.
    const QString again = m_dir.filePath(QStringLiteral("work/again.pdf"));
    QVERIFY2(doc->saveAs(again, false, &error), qPrintable(error));
    QCOMPARE(readAll(again), bytes);
}

// The value is worked out when first asked for, which may be after the file was saved over.
void TestPdfSaving::integrityValueStaysThatOfTheFileOpened()
{
    Callback callback;
    QCOMPARE(m_doc->ReversePages(0, 9, 5, &callback), S_OK);
    QString error;
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    QVERIFY(readAll(m_path) != m_original);
    QString value;
    QCOMPARE(m_doc->GetIntegrityCheckValue(&value), S_OK);
    QCOMPARE(value, QString::fromLatin1(
                        QCryptographicHash::hash(m_original, QCryptographicHash::Sha256).toHex()));
}

// A command on a nested tree changes its nodes, which lie between the pages and their content
// streams: the update still lists them in a few xref subsections (MuPDF's reader looks objects
// up through them one by one), and every page keeps its content, in the update and in the
// compact rewrite made from it.
void TestPdfSaving::commandOnNestedTreeKeepsPagesInFewXrefSubsections_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("fanout");
    QTest::addColumn<bool>("compact");
    QTest::addRow("update, 3 kids per node") << 60 << 3 << false;
    QTest::addRow("update, 10 kids per node") << 45 << 10 << false;
    QTest::addRow("compact, 3 kids per node") << 60 << 3 << true;
}

void TestPdfSaving::commandOnNestedTreeKeepsPagesInFewXrefSubsections()
{
    QFETCH(int, pages);
    QFETCH(int, fanout);
    QFETCH(bool, compact);
    const QString source = m_dir.filePath(QStringLiteral("work/nested.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writeNestedPdf(source, pages, fanout, QSizeF(300, 400), &error),
             qPrintable(error));
    const QByteArray original = readAll(source);
    QStringList expected;
    for (int i = pages; i >= 1; --i)
        expected << QString::number(i);

    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(source, &error);
    QVERIFY2(doc, qPrintable(error));
    Callback callback;
    QCOMPARE(doc->ReversePages(0, pages - 1, pages / 2, &callback), S_OK);
    const QString out = m_dir.filePath(QStringLiteral("work/out.pdf"));
    if (compact)
        QVERIFY2(doc->saveAs(out, true, &error), qPrintable(error));
    else
        QVERIFY2(doc->saveIncrementalAs(out, {}, &error), qPrintable(error));

    QByteArray check;
    QCOMPARE(pdftest::qpdfCheck(out, &check), 0);
    QVERIFY2(!check.contains("WARNING"), check.constData());
    QCOMPARE(pdftest::pageLabels(out, pages), expected.join(QLatin1Char(' ')));
    QCOMPARE(readAll(source), original);
    if (!compact) {
        const QByteArray bytes = readAll(out);
        QVERIFY(bytes.startsWith(original));
        const int subsections = lastXrefSubsections(bytes);
        QVERIFY2(subsections >= 1 && subsections <= 3, qPrintable(QString::number(subsections)));
    }
}

// A command on a nested tree keeps the tree's shape: the update holds the nodes whose kids
// changed and only the pages that moved to another node (none for a whole reversal or a
// deletion), and the full save copies every other page's object as it was. Every page shows
// what it showed, with what it inherited from its old node.
void TestPdfSaving::commandOnNestedTreeWritesOnlyWhatMoves_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("fanout");
    // Page objects that may be written anew (moved, or new).
    QTest::addColumn<int>("written");
    QTest::addRow("reverse, 3 kids per node") << "reverse" << 3 << 0;
    QTest::addRow("reverse, 10 kids per node") << "reverse" << 10 << 0;
    QTest::addRow("reverse part, 3 kids per node") << "reverse part" << 3 << 6;
    QTest::addRow("reverse part, 10 kids per node") << "reverse part" << 10 << 20;
    QTest::addRow("delete, 3 kids per node") << "delete" << 3 << 0;
    QTest::addRow("insert, 10 kids per node") << "insert" << 10 << 6;
    QTest::addRow("undo and redo, 3 kids per node") << "reverse, undo, delete, redo" << 3 << 0;
}

void TestPdfSaving::commandOnNestedTreeWritesOnlyWhatMoves()
{
    QFETCH(QString, command);
    QFETCH(int, fanout);
    QFETCH(int, written);
    const int pages = 61;
    const QString source = m_dir.filePath(QStringLiteral("work/nested.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writeNestedPdf(source, pages, fanout, QSizeF(300, 400), &error),
             qPrintable(error));
    const QByteArray original = readAll(source);
    const QList<QByteArray> contents = pdftest::pageContents(source);
    QCOMPARE(contents.size(), pages);
    const QMap<int, QByteArray> before = plainPageObjects(original);
    QCOMPARE(before.size(), pages);

    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(source, &error);
    QVERIFY2(doc, qPrintable(error));
    const QVector<int> order = runCommand(doc.get(), command, pages);
    QVERIFY(!order.isEmpty());
    QStringList labels;
    for (int i : order)
        labels << (i >= 0 ? QString::number(i + 1) : QStringLiteral("B"));

    const QString update = m_dir.filePath(QStringLiteral("work/update.pdf"));
    const QString full = m_dir.filePath(QStringLiteral("work/full.pdf"));
    QVERIFY2(doc->saveIncrementalAs(update, {}, &error), qPrintable(error));
    QVERIFY2(doc->saveAs(full, true, &error), qPrintable(error));
    QCOMPARE(readAll(source), original);
    for (const QString& out : {update, full}) {
        QByteArray check;
        QCOMPARE(pdftest::qpdfCheck(out, &check), 0);
        QVERIFY2(!check.contains("WARNING"), check.constData());
        QCOMPARE(pdftest::pageLabels(out, order.size()), labels.join(QLatin1Char(' ')));
        QCOMPARE(contentsOf(out, order.size()), expectedContents(contents, order));
    }

    const QByteArray updated = readAll(update);
    QVERIFY(updated.startsWith(original));
    const int inUpdate = plainPageObjects(updated.mid(original.size())).size();
    QVERIFY2(inUpdate <= written, qPrintable(QString::number(inUpdate)));
    // Pages that stay in their node keep their bytes.
    const QByteArray rewritten = readAll(full);
    int changed = 0;
    for (int i : order)
        changed += i >= 0 && !rewritten.contains(before.values().at(i));
    QVERIFY2(changed <= written, qPrintable(QString::number(changed)));
}

// A file with object streams and a cross-reference stream: a full save copies the streams
// that hold unchanged objects and stays about the input's size; an incremental one appends one
// cross-reference stream. Every page shows what it did.
void TestPdfSaving::savesKeepObjectStreamsAndTheFileSize_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("incremental");
    QTest::addRow("reverse, full") << "reverse" << false;
    QTest::addRow("reverse part, full") << "reverse part" << false;
    QTest::addRow("delete, full") << "delete" << false;
    QTest::addRow("reverse, incremental") << "reverse" << true;
    QTest::addRow("insert, incremental") << "insert" << true;
}

void TestPdfSaving::savesKeepObjectStreamsAndTheFileSize()
{
    QFETCH(QString, command);
    QFETCH(bool, incremental);
    const int pages = 61;
    const QString nested = m_dir.filePath(QStringLiteral("work/nested.pdf"));
    const QString source = m_dir.filePath(QStringLiteral("work/objstm.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writeNestedPdf(nested, pages, 4, QSizeF(300, 400), &error),
             qPrintable(error));
    pdftest::runTool(QStringLiteral("qpdf"),
                     {QStringLiteral("--object-streams=generate"), nested, source});
    const QByteArray original = readAll(source);
    const int streams = objectStreams(source);
    QVERIFY(streams > 0);
    const QList<QByteArray> contents = pdftest::pageContents(source);
    QCOMPARE(contents.size(), pages);

    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(source, &error);
    QVERIFY2(doc, qPrintable(error));
    const QVector<int> order = runCommand(doc.get(), command, pages);
    QVERIFY(!order.isEmpty());
    const QString out = m_dir.filePath(QStringLiteral("work/out.pdf"));
    QVERIFY2(incremental ? doc->saveIncrementalAs(out, {}, &error) : doc->saveAs(out, true, &error),
             qPrintable(error));
    QCOMPARE(readAll(source), original);
    QByteArray check;
    QCOMPARE(pdftest::qpdfCheck(out, &check), 0);
    QVERIFY2(!check.contains("WARNING"), check.constData());
    QCOMPARE(pdftest::qpdfPageCount(out), order.size());
    QCOMPARE(contentsOf(out, order.size()), expectedContents(contents, order));
    const QByteArray bytes = readAll(out);
    if (incremental) {
        QVERIFY(bytes.startsWith(original));
        const QByteArray update = bytes.mid(original.size());
        QCOMPARE(update.count("/Type/XRef"), 1);
        QVERIFY(!update.contains("\nxref"));
        QVERIFY(objectStreams(out) >= streams);
    } else {
        QVERIFY2(objectStreams(out) > 0, "the object streams are gone");
        QVERIFY2(
            bytes.size() <= original.size() * 11 / 10,
            qPrintable(QStringLiteral("%1 bytes from %2").arg(bytes.size()).arg(original.size())));
    }
}

// Bytes changed inside the objects while the table still points at them: the copy reads them
// as they are, so whatever they hold, saving keeps every page or fails with a message.
void TestPdfSaving::fullSaveSurvivesDamagedObjects()
{
    const QByteArray good = handMadePdf();
    const int objectsEnd = good.indexOf("xref\n");
    QVERIFY(objectsEnd > 0);
    static const char junk[] = "()<>[]{}/%\\Rendobjstream 0123456789\n\r";
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int saved = 0;
    int failed = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = good;
        for (int i = 0, n = 1 + int(next() % 4); i < n; ++i)
            bytes[int(next() % quint32(objectsEnd))] = junk[next() % (sizeof junk - 1)];
        const QString path = m_dir.filePath(QStringLiteral("work/damaged.pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QString error;
        KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
        if (!doc)
            continue;
        const int count = doc->GetPageCount();
        const QString out = m_dir.filePath(QStringLiteral("work/damaged-out.pdf"));
        QFile::remove(out);
        if (!doc->saveAs(out, false, &error)) {
            QVERIFY2(error.startsWith(QStringLiteral("cannot save ")), qPrintable(error));
            QVERIFY(!QFileInfo::exists(out));
            // The document itself came through: it still saves as an update of its file, or
            // refuses that too and leaves the file as it was.
            ++failed;
            QCOMPARE(doc->GetPageCount(), count);
            if (doc->save(&error)) {
                KComPtr<KPdfHostDocument> updated = KPdfHostDocument::open(path, &error);
                QVERIFY2(updated, qPrintable(error));
                QCOMPARE(updated->GetPageCount(), count);
            } else {
                QVERIFY2(error.startsWith(QStringLiteral("cannot save ")), qPrintable(error));
                QCOMPARE(readAll(path), bytes);
            }
            continue;
        }
        ++saved;
        KComPtr<KPdfHostDocument> again = KPdfHostDocument::open(out, &error);
        QVERIFY2(again, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(error)));
        QCOMPARE(again->GetPageCount(), count);
    }
    QVERIFY(saved > 100);
    qInfo("%d saved, %d refused", saved, failed);
}

// MuPDF would repair a document whose object it cannot read by scanning the file again; on this
// one the scan loses every object. A full save refuses instead, and the document in memory keeps
// its pages: it still saves as an update.
void TestPdfSaving::unreadableObjectLeavesTheDocumentWhole()
{
    QByteArray bytes = handMadePdf();
    const int info = bytes.indexOf("9 0 obj\n<< /Title (");
    QVERIFY(info > 0);
    bytes[info + 3] = '{';
    bytes[info + 15] = '[';
    const QString path = m_dir.filePath(QStringLiteral("work/unreadable.pdf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    const QString out = m_dir.filePath(QStringLiteral("work/unreadable-full.pdf"));
    QVERIFY(!doc->saveAs(out, false, &error));
    QVERIFY2(error.startsWith(QStringLiteral("cannot save unreadable-full.pdf: ")),
             qPrintable(error));
    QVERIFY(!QFileInfo::exists(out));
    Callback callback;
    QCOMPARE(doc->ReversePages(0, 1, 1, &callback), S_OK);
    QVERIFY2(doc->save(&error), qPrintable(error));
    QCOMPARE(pdftest::pageLabels(path, 2), QStringLiteral("2 1"));
}

void TestPdfSaving::historySurvivesSaving()
{
    Callback callback;
    QString error;
    QCOMPARE(m_doc->ReversePages(0, 9, 5, &callback), S_OK);
    QVERIFY2(m_doc->saveAs(m_dir.filePath(QStringLiteral("work/other.pdf")), true, &error),
             qPrintable(error));
    QVERIFY(m_doc->canUndo());
    QVERIFY(m_doc->undo());
    QVERIFY(m_doc->isModified());
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    QCOMPARE(pdftest::pageLabels(m_doc->filePath(), 10), QStringLiteral("1 2 3 4 5 6 7 8 9 10"));
    QVERIFY(m_doc->redo());
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    QCOMPARE(pdftest::pageLabels(m_doc->filePath(), 10), QStringLiteral("10 9 8 7 6 5 4 3 2 1"));
}

void TestPdfSaving::isModifiedUntilSaved()
{
    QVERIFY(!m_doc->isModified());
    Callback callback;
    QCOMPARE(m_doc->ReversePages(0, 9, 5, &callback), S_OK);
    QVERIFY(m_doc->isModified());
    QString error;
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    QVERIFY(!m_doc->isModified());
    QVERIFY(m_doc->undo());
    QVERIFY(m_doc->isModified());
    QVERIFY(m_doc->redo());
    QVERIFY(!m_doc->isModified());
}

void TestPdfSaving::failedWriteLeavesTargetIntact()
{
    Callback callback;
    const KPdfInsertPagesRequest insert = [] {
        KPdfInsertPagesRequest r;
        r.count = 300;
        r.param.kind = KPdfOperaBlankPages;
        r.param.range.isList = true;
        r.param.range.pages = {0};
        r.setSizePoints(100, 100);
        return r;
    }();
    QCOMPARE(m_doc->InsertBlankPages(&insert, &callback), S_OK);
    QString error;
    {
        // The original fits; the update after it does not.
        FileSizeLimit limit(rlim_t(m_original.size() + 512));
        QVERIFY(!m_doc->save(&error));
        QVERIFY(!m_doc->saveAs(m_path, true, &error));
    }
    QVERIFY2(error.startsWith(QStringLiteral("cannot save doc.pdf: ")), qPrintable(error));
    QCOMPARE(readAll(m_path), m_original);
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("work"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("doc.pdf")});
    QVERIFY(m_doc->isModified());
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    QCOMPARE(pdftest::qpdfPageCount(m_path), 310);
}

void TestPdfSaving::unwritableFolderLeavesTargetIntact()
{
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders (failedWriteLeavesTargetIntact covers it)");
    Callback callback;
    QCOMPARE(m_doc->ReversePages(0, 9, 5, &callback), S_OK);
    QFile folder(m_dir.filePath(QStringLiteral("work")));
    QVERIFY(folder.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString error;
    QVERIFY(!m_doc->save(&error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(m_path), m_original);
}

void TestPdfSaving::savesEncryptedFileKeepingItsEncryption()
{
    const QString encrypted = m_dir.filePath(QStringLiteral("work/encrypted.pdf"));
    int code = -1;
    pdftest::runTool(QStringLiteral("qpdf"),
                     {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                      QStringLiteral("256"), QStringLiteral("--assemble=n"), QStringLiteral("--"),
                      m_path, encrypted},
                     &code);
    QCOMPARE(code, 0);
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(encrypted, &error);
    QVERIFY2(doc, qPrintable(error));
    QVERIFY(!(doc->GetPermissionFlags() & 0x400u));
    Callback callback;
    QCOMPARE(doc->ReversePages(0, 9, 5, &callback), S_OK);
    QVERIFY2(doc->save(&error), qPrintable(error));
    QCOMPARE(pdftest::qpdfCheck(encrypted), 0);
    QCOMPARE(pdftest::pageLabels(encrypted, 10), QStringLiteral("10 9 8 7 6 5 4 3 2 1"));
    for (const bool compact : {true, false}) {
        const QString full = m_dir.filePath(QStringLiteral("work/encrypted-full.pdf"));
        QVERIFY2(doc->saveAs(full, compact, &error), qPrintable(error));
        QCOMPARE(pdftest::qpdfCheck(full), 0);
        const QByteArray show =
            pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), full});
        QVERIFY2(show.contains("modify document assembly: not allowed"), show.constData());
        QCOMPARE(pdftest::pageLabels(full, 10), QStringLiteral("10 9 8 7 6 5 4 3 2 1"));
    }
}

FOLIO_TEST_MAIN(TestPdfSaving)
#include "tst_pdfsaving.moc"
