// SPDX-License-Identifier: AGPL-3.0-or-later
// Every damaged file of the shared corpus and of tests/data/damaged either opens or is refused
// with a message; none may crash or hang the document, and neither may drawing page 0 of one
// that opens, nor writing it out in full, which keeps every page or fails with a message. The
// page commands run on every file that opens, as a user would run them on a damaged file.

#include "foliotest.h"
#include "pdftestsupport.h"

#include "kfzdocument.h"
#include "kfzerror.h"
#include "kfzpage.h"
#include "kfzpagetree.h"
#include "kfzwarningcapture.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kpdfpagerenderer.h"
#include "kpdfpagesoperaparam.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

class TestPdfCorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensOrRefusesEveryFile_data();
    void opensOrRefusesEveryFile();
    void pageCommandsEndOnEveryFileThatOpens_data();
    void pageCommandsEndOnEveryFileThatOpens();
    void damagedPagesSurviveCommandsAndSaves_data();
    void damagedPagesSurviveCommandsAndSaves();
    void deepPageTreeDoesNotExhaustTheStack();
    void cleanupTestCase();

private:
    int m_opened = 0;
    int m_refused = 0;
    int m_drawn = 0;
    int m_detected = 0;
    int m_reversed = 0;
    int m_savedTwice = 0;
};

void TestPdfCorpus::initTestCase()
{
    // The files in tests/data/damaged run without it.
    if (!QDir(foliotest::corpusDirectory()).exists())
        qWarning("the shared corpus is not there: %s", qPrintable(foliotest::corpusDirectory()));
}

// The shared corpus, and tests/data/damaged: files the fuzz target (tests/fuzz) found.
void TestPdfCorpus::opensOrRefusesEveryFile_data()
{
    QTest::addColumn<QString>("path");
    for (const QDir& dir : {QDir(foliotest::corpusDirectory()),
                            QDir(foliotest::dataFile(QStringLiteral("damaged")))}) {
        const QStringList names = dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
}

void TestPdfCorpus::opensOrRefusesEveryFile()
{
    QFETCH(QString, path);
    // A slow file is reported, so a creeping loop shows before it becomes a hang.
    QElapsedTimer timer;
    timer.start();

    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    if (!doc) {
        ++m_refused;
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.startsWith(QStringLiteral("cannot open ")), qPrintable(error));
        QVERIFY(!error.contains(QLatin1Char('\n')));
        return;
    }
    ++m_opened;
    QVERIFY(error.isEmpty());
    const int count = doc->GetPageCount();
    QVERIFY(count >= 0);
    QCOMPARE(doc->view()->GetPageCount(), count);
    // The snapshot's sizes are what MuPDF reports for each loaded page.
    KFzWarningCapture quiet;
    std::unique_ptr<KFzDocument> fz = KFzDocument::open(path);
    // Every page looked at first, as opening does: a repair it sets off may change the pages.
    fz->allPageBounds(nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        float w = 0, h = 0;
        QCOMPARE(doc->GetPageSize(i, &w, &h), S_OK);
        QVERIFY(w > 0 && h > 0);
        try {
            QCOMPARE(QSizeF(w, h), KFzPage::load(*fz, i)->bounds().size());
        } catch (const KFzError&) {
            // A page that does not load keeps its stand-in size.
        }
    }
    QString id;
    QCOMPARE(doc->GetFileId(&id), S_OK);
    QVERIFY(doc->integrityValue().size() == 64);

    if (count > 0) {
        // The first page and the last, which on a damaged tree is the one most often missing.
        KPdfPageRenderer renderer(path);
        if (renderer.isValid()) {
            const QVector<int> pages = count > 1 ? QVector<int>{0, count - 1} : QVector<int>{0};
            for (int page : pages) {
                const QImage image = renderer.render(page, 64).toQImage();
                if (!image.isNull()) {
                    m_drawn += page == 0;
                    QVERIFY(std::max(image.width(), image.height()) <= 64);
                } else {
                    QVERIFY(!renderer.errorString().isEmpty());
                }
            }
        } else {
            QVERIFY(!renderer.errorString().isEmpty());
        }
    }
    // A full save copies the file's own bytes where it can: damaged ones must survive it too.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString copy = out.filePath(QStringLiteral("copy.pdf"));
    QString why;
    if (doc->saveAs(copy, false, &why)) {
        KComPtr<KPdfHostDocument> again = KPdfHostDocument::open(copy, &error);
        QVERIFY2(again, qPrintable(error));
        QCOMPARE(again->GetPageCount(), count);
    } else {
        QVERIFY2(why.startsWith(QStringLiteral("cannot save ")), qPrintable(why));
        QVERIFY(!QFileInfo::exists(copy));
    }
    if (timer.elapsed() > 10000)
        qWarning("%s took %lld ms", qPrintable(path), qint64(timer.elapsed()));
}

void TestPdfCorpus::pageCommandsEndOnEveryFileThatOpens_data()
{
    opensOrRefusesEveryFile_data();
}

// Each command ends with a result or a failure; the page count follows what it answered, a
// saved file opens again with the pages the document had, and undo puts the opened count back.
void TestPdfCorpus::pageCommandsEndOnEveryFileThatOpens()
{
    QFETCH(QString, path);
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    if (!doc)
        return; // refused: the test above checks the message
    const int opened = doc->pageCount();
    int expected = opened;
    pdftest::Callback callback;

    QVector<int> blank;
    if (doc->DetectEmptyPages(&blank, &callback) == 0) {
        ++m_detected;
        QCOMPARE(doc->blankPageScores().size(), opened);
        for (int page : qAsConst(blank))
            QVERIFY(page >= 0 && page < opened);
    }
    if (expected > 1 && doc->ReversePages(0, expected - 1, expected / 2, &callback) == S_OK) {
        ++m_reversed;
        QCOMPARE(doc->pageCount(), expected);
    }

    KPdfInsertPagesRequest insert;
    insert.count = 2;
    insert.param.kind = KPdfOperaBlankPages;
    insert.param.range.isList = true;
    insert.param.range.pages = {-1};
    insert.setSizePoints(612, 792);
    if (doc->InsertBlankPages(&insert, &callback) == S_OK)
        expected += 2;
    QCOMPARE(doc->pageCount(), expected);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString copy = out.filePath(QStringLiteral("commands.pdf"));
    QString why;
    if (doc->saveAs(copy, false, &why)) {
        KPdfPagesOperaParam remove;
        remove.kind = KPdfOperaDeletePages;
        remove.range.isList = true;
        remove.range.pages = {0};
        if (expected > 1 && doc->DeletePages(&remove, &callback) == S_OK)
            expected -= 1;
        QCOMPARE(doc->pageCount(), expected);
        // Incremental, over the copy: the corpus file itself is never written.
        if (doc->save(&why)) {
            KComPtr<KPdfHostDocument> again = KPdfHostDocument::open(copy, &error);
            QVERIFY2(again, qPrintable(error));
            QCOMPARE(again->pageCount(), expected);
            ++m_savedTwice;
        } else {
            QVERIFY2(why.startsWith(QStringLiteral("cannot save ")), qPrintable(why));
        }
    } else {
        QVERIFY2(why.startsWith(QStringLiteral("cannot save ")), qPrintable(why));
    }

    while (doc->canUndo())
        QVERIFY(doc->undo(&error));
    QCOMPARE(doc->pageCount(), opened);
}

void TestPdfCorpus::damagedPagesSurviveCommandsAndSaves_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("labels");   // pdftotext's, after a full save; empty: not compared
    QTest::addColumn<QString>("reversed"); // after reversing and saving
    const QDir damaged(foliotest::dataFile(QStringLiteral("damaged")));
    const auto add = [&](const char* row, const QString& path, const char* labels,
                         const char* reversed) {
        QTest::newRow(row) << path << QString::fromLatin1(labels) << QString::fromLatin1(reversed);
    };
    add("a stream's length names an object that does not parse",
        damaged.filePath(QStringLiteral("stream-length-names-an-unparsable-object.pdf")),
        "first second", "second first");
    add("a page is an object that does not parse",
        damaged.filePath(QStringLiteral("page-is-an-unparsable-object.pdf")), "first B third",
        "third B first");
    add("a page kid beyond the object table",
        damaged.filePath(QStringLiteral("page-kid-beyond-the-object-table.pdf")), "", "");
    add("a null kid in a page node", // a page that cannot be found
        damaged.filePath(QStringLiteral("null-kid-in-a-page-node-written-in-place.pdf")), "", "");
    add("the root is a page of its own, with a parent",
        damaged.filePath(QStringLiteral("saved-tree-holds-null-kids.pdf")), "", "");
    // Object 0 listed in a broken object stream, and a page that reads as null.
    add("corpus: xref-compressed-in-compressed",
        QDir(foliotest::corpusDirectory())
            .filePath(QStringLiteral("xref-compressed-in-compressed.pdf")),
        "", "");
}

// A damaged file whose pages are not all sound opens and can be worked on, and every save
// keeps its pages: an object that does not parse stopped MuPDF's writer, and a page that is
// missing or no dictionary stopped every command. Such a page is shown as an empty one, and a
// command makes it one.
void TestPdfCorpus::damagedPagesSurviveCommandsAndSaves()
{
    QFETCH(QString, path);
    QFETCH(QString, labels);
    QFETCH(QString, reversed);
    if (!QFileInfo::exists(path))
        QSKIP("the shared corpus is not there");
    if (!pdftest::hasTool("qpdf") || !pdftest::hasTool("pdftotext"))
        QSKIP("qpdf and pdftotext are needed");
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString source = out.filePath(QStringLiteral("source.pdf"));
    QVERIFY(QFile::copy(path, source));
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(source, &error);
    QVERIFY2(doc, qPrintable(error));
    const int pages = doc->pageCount();
    QVERIFY(pages > 1);

    KFzWarningCapture quiet;
    // Pages MuPDF's own lookup reaches.
    const auto reachable = [](const QString& file) {
        std::unique_ptr<KFzDocument> fz = KFzDocument::open(file);
        const std::vector<int> nums = KFzPageTree::pageObjectNumbers(*fz);
        return int(std::count_if(nums.begin(), nums.end(), [](int n) { return n > 0; }));
    };
    // qpdf finds errors (2) in a tree written as the file had it when it finds any in the file
    // (or cannot read it at all).
    const int sourceCheck = pdftest::qpdfCheck(path);
    const bool sourceTreeFaulty = sourceCheck != 0 && sourceCheck != 3;
    const auto check = [pages, &reachable](const QString& written, const QString& expected,
                                           int leastReachable, bool errorsAsInFile) {
        // Warnings (3) are the damaged content streams, which are kept as they are.
        const int code = pdftest::qpdfCheck(written);
        QVERIFY2(code == 0 || code == 3 || (code == 2 && errorsAsInFile),
                 qPrintable(QString::number(code)));
        QCOMPARE(KFzDocument::open(written)->pageCount(), pages);
        QVERIFY(reachable(written) >= leastReachable);
        if (!expected.isEmpty())
            QCOMPARE(pdftest::pageLabels(written, pages), expected);
    };
    QString why;
    // Without a command the tree is written as it is: what the file's own tree reached.
    const QString full = out.filePath(QStringLiteral("full.pdf"));
    QVERIFY2(doc->saveAs(full, false, &why), qPrintable(why));
    check(full, labels, reachable(path), sourceTreeFaulty);
    if (QTest::currentTestFailed())
        return;

    pdftest::Callback callback;
    QCOMPARE(doc->ReversePages(0, pages - 1, pages / 2, &callback), S_OK);
    QVERIFY2(doc->save(&why), qPrintable(why)); // over full.pdf, now the document's file
    check(full, reversed, pages, false);
    if (QTest::currentTestFailed())
        return;
    const QString compact = out.filePath(QStringLiteral("compact.pdf"));
    QVERIFY2(doc->saveAs(compact, true, &why), qPrintable(why));
    check(compact, reversed, pages, false);
}

// MuPDF loads a page tree, and marks what its writer keeps, by recursion: a tree nested this
// deep ran the process out of stack at opening.
void TestPdfCorpus::deepPageTreeDoesNotExhaustTheStack()
{
    constexpr int depth = 200000;
    QByteArray pdf = "%PDF-1.4\n";
    QVector<qint64> offsets;
    const auto add = [&](const QByteArray& body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    add("<< /Type /Catalog /Pages 2 0 R >>");
    for (int level = 0; level < depth; ++level)
        add("<< /Type /Pages /Count 1 /Kids [" + QByteArray::number(level + 3) + " 0 R] >>");
    add("<< /Type /Page /MediaBox [0 0 612 792] >>");
    const qint64 xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qint64 offset : qAsConst(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("deep.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
    file.close();

    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    if (!doc) {
        QVERIFY2(error.startsWith(QStringLiteral("cannot open ")), qPrintable(error));
        return;
    }
    QCOMPARE(doc->pageCount(), 1);
    pdftest::Callback callback;
    QVector<int> blank;
    doc->DetectEmptyPages(&blank, &callback);
    QString why;
    if (!doc->saveAs(dir.filePath(QStringLiteral("copy.pdf")), false, &why))
        QVERIFY2(why.startsWith(QStringLiteral("cannot save ")), qPrintable(why));
    if (!doc->saveAs(dir.filePath(QStringLiteral("compact.pdf")), true, &why))
        QVERIFY2(why.startsWith(QStringLiteral("cannot save ")), qPrintable(why));
}

void TestPdfCorpus::cleanupTestCase()
{
    qInfo("corpus: %d opened (%d drawn), %d refused; commands: %d detected, %d reversed, %d saved "
          "in full and then incrementally",
          m_opened, m_drawn, m_refused, m_detected, m_reversed, m_savedTwice);
}

FOLIO_TEST_MAIN(TestPdfCorpus)
#include "tst_pdfcorpus.moc"
