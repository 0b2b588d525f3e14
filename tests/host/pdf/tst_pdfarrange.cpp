// SPDX-License-Identifier: AGPL-3.0-or-later
// Arranging pages by hand on real files: move, rotate, duplicate, copy from another document and
// extract, each saved and read back page by page (pdftotext, qpdf --json for /Rotate, qpdf
// --check); undo and redo; a cancel half-way; bad input; nested trees and object streams.

#include "foliotest.h"

#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "pdftestsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <future>

using pdftest::Callback;

namespace {

// Gives the expected labels in the form the read-back helpers return, so a test can compare one
// string: {1, 2, 3} becomes "1 2 3", and an empty list becomes an empty string.
QString labels(const QVector<int>& numbers)
{
    QStringList out;
    for (int n : numbers)
        out << QString::number(n);
    return out.join(QLatin1Char(' '));
}

// Each page's /Rotate (its own or inherited), as qpdf reads the file: "0 90 0".
QString rotations(const QString& path)
{
    // Starts at a failing value, so an exit code left unset does not pass for success.
    int code = -1;
    const QByteArray json =
        pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), path}, &code);
    // The failure comes back as text, which matches no expected rotation list and so shows up as
    // the actual value in the caller's comparison.
    if (code != 0)
        return QStringLiteral("qpdf --json failed");
    const QJsonObject top = QJsonDocument::fromJson(json).object();
    // In qpdf's JSON version 2 the "qpdf" entry is an array of two parts: a header, then a map of
    // all objects keyed "obj:N G R". The second part is needed here.
    const QJsonObject objects = top.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    QStringList out;
    for (const QJsonValue& page : top.value(QStringLiteral("pages")).toArray()) {
        QString ref = page.toObject().value(QStringLiteral("object")).toString();
        QJsonValue rotate(QJsonValue::Undefined);
        // Walks from the page up through /Parent until a /Rotate turns up, so a page's own value
        // wins over its node's, and a near node wins over a far one. The tree root has no /Parent,
        // which leaves `ref` empty and ends the walk. The limit of 64 levels ends it too if the
        // /Parent links form a loop.
        for (int depth = 0; depth < 64 && !ref.isEmpty() && rotate.isUndefined(); ++depth) {
            const QJsonObject dict = objects.value(QStringLiteral("obj:") + ref)
                                         .toObject()
                                         .value(QStringLiteral("value"))
                                         .toObject();
            rotate = dict.value(QStringLiteral("/Rotate"));
            ref = dict.value(QStringLiteral("/Parent")).toString();
        }
        // A page with no /Rotate on the whole way up counts as 0, the default in PDF.
        out << QString::number(rotate.isUndefined() ? 0 : rotate.toInt());
    }
    return out.join(QLatin1Char(' '));
}

// Each page's `key` (its own or inherited), as qpdf reads the file, in qpdf's JSON: "[0,0,200,300]
// null".
QString inheritedEntries(const QString& path, const QString& key)
{
    int code = -1;
    const QByteArray json =
        pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), path}, &code);
    if (code != 0)
        return QStringLiteral("qpdf --json failed");
    const QJsonObject top = QJsonDocument::fromJson(json).object();
    const QJsonObject objects = top.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    QStringList out;
    for (const QJsonValue& page : top.value(QStringLiteral("pages")).toArray()) {
        QString ref = page.toObject().value(QStringLiteral("object")).toString();
        QJsonValue value(QJsonValue::Undefined);
        // The same upward walk as in rotations(), for a key chosen by the caller: the nearest
        // value wins, and 64 levels is the limit.
        for (int depth = 0; depth < 64 && !ref.isEmpty() && value.isUndefined(); ++depth) {
            const QJsonObject dict = objects.value(QStringLiteral("obj:") + ref)
                                         .toObject()
                                         .value(QStringLiteral("value"))
                                         .toObject();
            value = dict.value(key);
            ref = dict.value(QStringLiteral("/Parent")).toString();
        }
        // QJsonDocument holds an array or an object but not a bare value, so the value is wrapped
        // in an array and the outer brackets are cut off again: [[0,0,200,300]] becomes
        // [0,0,200,300]. The compact form puts no spaces between numbers, so the caller can split
        // the joined result at spaces and get one entry per page.
        out << (value.isUndefined()
                    ? QStringLiteral("null")
                    : QString::fromUtf8(
                          QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
                          .mid(1)
                          .chopped(1));
    }
    return out.join(QLatin1Char(' '));
}

// Runs one arranging operation named by `op` ("move 4", "rotate 90", "duplicate").
HRESULT arrange(KPdfHostDocument* doc, const QString& op, const QVector<int>& pages,
                IKPagesOperaCallback* callback)
{
    const QStringList words = op.split(QLatin1Char(' '));
    // value(1) gives an empty string when the operation has no argument, as with "duplicate", and
    // that converts to 0. A sign is kept, so "move -1" and "rotate -100" reach the document as
    // negative numbers.
    const int argument = words.value(1).toInt();
    if (words.at(0) == QLatin1String("move"))
        return doc->movePages(pages, argument, callback);
    if (words.at(0) == QLatin1String("rotate"))
        return doc->rotatePages(pages, argument, callback);
    if (words.at(0) == QLatin1String("duplicate"))
        return doc->duplicatePages(pages, callback);
    // The document is its own source here, so one table can drive all four operations with the
    // same page numbers. Copying between two documents has its own test.
    if (words.at(0) == QLatin1String("copy"))
        return doc->copyPagesFrom(doc, pages, argument, callback);
    // No test expects this code, so a misspelt operation in a table fails its row.
    return E_NOTIMPL;
}

} // namespace

// Qt Test calls initTestCase() first, then the other private slots in the order declared; a slot
// with a _data() partner runs once for each row that partner adds. The fixtures made in
// initTestCase() are shared by the tests, which open numbered copies of them through openCopy().
// The two helpers are plain private methods, not slots, so that Qt Test does not run them as
// tests.
class TestPdfArrange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void movesPages_data();
    void movesPages();
    void movedPagesKeepWhatTheyInherited_data();
    void movedPagesKeepWhatTheyInherited();
    void moveThatChangesNothingAddsNoStep_data();
    void moveThatChangesNothingAddsNoStep();

    void rotatesPages_data();
    void rotatesPages();
    void duplicatesPages_data();
    void duplicatesPages();
    void duplicateGivesTheCopyItsOwnAnnotations();
    void cancelHalfWayKeepsAWholeDocument_data();
    void cancelHalfWayKeepsAWholeDocument();
    void copiesPagesFromAnotherDocument_data();
    void copiesPagesFromAnotherDocument();
    void copiesPagesWithinTheDocument();
    void copyRefusesBadInput();
    void extractsPages_data();
    void extractsPages();
    void extractRefuses_data();
    void extractRefuses();
    void busyWhileAnotherOperationRuns();
    void movesThousandScatteredPagesOfTwentyThousand();
    void refusesBadInput_data();
    void refusesBadInput();

private:
    // A fresh copy of fixture `name`, opened.
    KComPtr<KPdfHostDocument> openCopy(const QString& name);
    // Saves a full copy and reads its pages back; checks the file with qpdf on the way.
    QString savedLabels(KPdfHostDocument* doc);

    // Holds the fixtures, the working copies and the saved results, and is deleted with its
    // contents when the test object goes away.
    QTemporaryDir m_dir;
    // Raised before each use and never reset, and shared by working copies and outputs, so names
    // built from it do not collide between rows or between two saves in one test.
    int m_copies = 0;
};

void TestPdfArrange::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A skip or failure in initTestCase() makes Qt Test leave out the remaining tests, so they can
    // take the tools and fixtures for granted.
    if (!pdftest::hasTool("pdftotext") || !pdftest::hasTool("qpdf"))
        QSKIP("needs pdftotext and qpdf");
    QString error;
    QVERIFY2(KPdfFixtures::writeNumberedPdf(m_dir.filePath(QStringLiteral("flat.pdf")), 6,
                                            QSizeF(612, 792), &error),
             qPrintable(error));
    QVERIFY2(KPdfFixtures::writeNestedPdf(m_dir.filePath(QStringLiteral("nested.pdf")), 6, 2,
                                          QSizeF(400, 500), &error),
             qPrintable(error));
    // Pages to copy from, with letters for titles.
    QVector<KPdfFixtures::Page> letters(4);
    // Gives the titles A, B, C and D, which cannot be confused with the digits of the target
    // documents.
    for (int i = 0; i < letters.size(); ++i)
        letters[i].title = QString(QChar('A' + i));
    // B alone has a quarter turn, so a test that copies it can see whether the rotation came
    // along.
    letters[1].rotation = 90;
    QVERIFY2(
        KPdfFixtures::writePdf(m_dir.filePath(QStringLiteral("letters.pdf")), letters, {}, &error),
        qPrintable(error));
    // The nested tree with every page inheriting a quarter turn.
    QFile nested(m_dir.filePath(QStringLiteral("nested.pdf")));
    QVERIFY(nested.open(QIODevice::ReadOnly));
    QByteArray bytes = nested.readAll();
    // Without this check a change in the fixture's spelling would make the replacement below do
    // nothing, and the failure would appear later and be harder to place.
    QVERIFY(bytes.contains("/Rotate 0 /"));
    // Both strings are 11 bytes long, so the byte offsets in the cross-reference table stay right.
    // The space after the number can go because the slash already starts a new token.
    bytes.replace("/Rotate 0 /", "/Rotate 90/");
    QFile turned(m_dir.filePath(QStringLiteral("nested90.pdf")));
    QVERIFY(turned.open(QIODevice::WriteOnly));
    QCOMPARE(turned.write(bytes), bytes.size());
    // Closing writes out the buffered bytes before qpdf, a separate process, reads the file.
    turned.close();
    QCOMPARE(rotations(turned.fileName()), QStringLiteral("90 90 90 90 90 90"));
    // The nested tree with one node turned and no rotation anywhere else: a page that moves into
    // another node must look as it did (same-length edits: the table's offsets hold).
    const int turnedNode = bytes.lastIndexOf("/Rotate 90/");
    // Renaming the key to one that PDF readers ignore takes the rotation away from all nodes
    // without changing the length. The position found just before stays valid for the same reason.
    bytes.replace("/Rotate 90/", "/Xotate 0 /");
    // Puts the quarter turn back at that one position, the last in the file, overwriting the 11
    // bytes renamed a moment ago.
    bytes.replace(turnedNode, 11, "/Rotate 90/");
    QFile mixed(m_dir.filePath(QStringLiteral("mixed.pdf")));
    QVERIFY(mixed.open(QIODevice::WriteOnly));
    QCOMPARE(mixed.write(bytes), bytes.size());
    mixed.close();
    const QString mixedRotations = rotations(mixed.fileName());
    QVERIFY2(mixedRotations.contains(QLatin1String("90")) &&
                 mixedRotations.contains(QLatin1String("0 ")),
             qPrintable(mixedRotations));
    // The nested tree with every object at generation 3 (same-length edits): a moved page gets
    // a new /Parent and must keep its generation.
    QFile plainNested(m_dir.filePath(QStringLiteral("nested.pdf")));
    QVERIFY(plainNested.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to one character and back, so the file passes through the string
    // edits below with no other byte changed.
    QString text = QString::fromLatin1(plainNested.readAll());
    // Turns "5 0 obj" into "5 3 obj" and "5 0 R" into "5 3 R". The word boundary keeps the pattern
    // off longer operators, such as the "0 0 RG" of a content stream.
    text.replace(QRegularExpression(QStringLiteral("(\\d+) 0 (obj|R)\\b")),
                 QStringLiteral("\\1 3 \\2"));
    // The generation in the cross-reference table must agree with the one in the object headers.
    // The ending "n" limits this to entries in use; the entries of free objects end in "f" and
    // keep their numbers.
    text.replace(QStringLiteral(" 00000 n"), QStringLiteral(" 00003 n"));
    const QByteArray generations = text.toLatin1();
    QFile third(m_dir.filePath(QStringLiteral("generations.pdf")));
    QVERIFY(third.open(QIODevice::WriteOnly));
    QCOMPARE(third.write(generations), generations.size());
    third.close();
    // Checks the hand-edited file before any test uses it, so that a later failure points to the
    // arranging and not to a broken fixture.
    QCOMPARE(pdftest::qpdfCheck(third.fileName()), 0);
    QCOMPARE(pdftest::pageLabels(third.fileName(), 6), labels({1, 2, 3, 4, 5, 6}));
    // The same pages with their objects packed in object streams.
    int code = -1;
    // Made from the flat file, so the page numbers and order are the same and the tables can use
    // the same expected results for both.
    pdftest::runTool(QStringLiteral("qpdf"),
                     {QStringLiteral("--object-streams=generate"), m_dir.filePath("flat.pdf"),
                      m_dir.filePath("objstm.pdf")},
                     &code);
    QCOMPARE(code, 0);
}

// Edits never touch the shared fixture, because each call works on a new file. A failed copy or
// open gives a null pointer, which the callers check before going on.
KComPtr<KPdfHostDocument> TestPdfArrange::openCopy(const QString& name)
{
    // The name ends with the fixture's own name, for example "work7-flat.pdf". The extraction test
    // relies on this when it checks that the document still has its file path.
    const QString copy = m_dir.filePath(QStringLiteral("work%1-%2").arg(++m_copies).arg(name));
    if (!QFile::copy(m_dir.filePath(name), copy))
        return {};
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(copy, &error);
    if (!doc)
        qWarning("%s", qPrintable(error));
    return doc;
}

// Returns the problem as text because the QVERIFY and QCOMPARE macros cannot be used in a function
// that returns a value. The text then differs from the expected labels and is printed by the
// caller's comparison.
QString TestPdfArrange::savedLabels(KPdfHostDocument* doc)
{
    const QString path = m_dir.filePath(QStringLiteral("saved%1.pdf").arg(++m_copies));
    QString error;
    if (!doc->saveAs(path, true, &error))
        return QStringLiteral("save failed: ") + error;
    QByteArray check;
    // The structure is checked before the pages are read, so a damaged file is reported with
    // qpdf's own words and not as a list of odd labels.
    if (pdftest::qpdfCheck(path, &check) != 0)
        return QStringLiteral("qpdf --check: ") + QString::fromUtf8(check);
    // Compares the count in the file with the count the open document reports, which catches a
    // page lost or doubled in saving even before the labels are looked at.
    if (pdftest::qpdfPageCount(path) != doc->pageCount())
        return QStringLiteral("qpdf counts %1 pages").arg(pdftest::qpdfPageCount(path));
    return pdftest::pageLabels(path, doc->pageCount());
}

// A position is a gap in the order before the move, from 0 (front) to 6 (end). With {1, 2} and 5,
// the pages ahead of gap 5 that stay are 1, 4 and 5; the moved block 2 3 follows, then 6.
void TestPdfArrange::movesPages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    for (const char* fixture : {"flat.pdf", "nested.pdf", "objstm.pdf", "generations.pdf"}) {
        const QString f = QString::fromLatin1(fixture);
        QTest::addRow("%s: 2-3 after 5", fixture) << f << QVector<int>{1, 2} << 5 << "1 4 5 2 3 6";
        // The pages are given as 6, 4 but land as 4, 6: a moved block keeps document order,
        // whatever the order of the list.
        QTest::addRow("%s: to the front", fixture) << f << QVector<int>{5, 3} << 0 << "4 6 1 2 3 5";
        QTest::addRow("%s: to the end", fixture) << f << QVector<int>{0, 2} << 6 << "2 4 5 6 1 3";
        // The gap lies directly before page 3, itself one of the moved pages. Of the two pages
        // ahead of it, page 1 moves away and page 2 stays, so the block 1 3 5 starts after page 2.
        QTest::addRow("%s: scattered, before one of them", fixture)
            << f << QVector<int>{4, 0, 2} << 2 << "2 1 3 5 4 6";
    }
}

void TestPdfArrange::movesPages()
{
    QFETCH(QString, fixture);
    QFETCH(QVector<int>, pages);
    QFETCH(int, position);
    QFETCH(QString, expected);
    KComPtr<KPdfHostDocument> doc = openCopy(fixture);
    QVERIFY(doc);
    Callback callback;
    QCOMPARE(doc->movePages(pages, position, &callback), S_OK);
    // State 0 means idle: the operation has let go of the document by the time it returns. The
    // busy test sees 2 while one is running.
    QCOMPARE(doc->GetState(), 0);
    QCOMPARE(doc->undoText(), QStringLiteral("Move pages"));
    QVERIFY(doc->isModified());
    // checkReports() gives an empty string when the progress reports are in order. The two numbers
    // are the units done at the end and the total; they are equal here because nothing was
    // cancelled.
    QCOMPARE(pdftest::checkReports(callback.reports(), pages.size(), pages.size()), QString());
    QCOMPARE(savedLabels(doc.get()), expected);
    // The document was saved in full just before, so this also shows that saving a copy does not
    // clear the undo history.
    QVERIFY(doc->undo());
    QCOMPARE(savedLabels(doc.get()), labels({1, 2, 3, 4, 5, 6}));
    QVERIFY(doc->redo());
    QCOMPARE(savedLabels(doc.get()), expected);
}

// The rows cross the borders between tree nodes in both directions, since a page that stays under
// its node would keep its inherited values without any work.
void TestPdfArrange::movedPagesKeepWhatTheyInherited_data()
{
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<int>("position");
    QTest::addRow("the last to the front") << QVector<int>{5} << 0;
    QTest::addRow("the first to the end") << QVector<int>{0} << 6;
    QTest::addRow("scattered into the middle") << QVector<int>{0, 5} << 3;
    QTest::addRow("two after the first") << QVector<int>{3, 4} << 1;
    QTest::addRow("into the turned node") << QVector<int>{0} << 5;
    QTest::addRow("two after the turned pages") << QVector<int>{1, 2} << 6;
    // Pages of nodes that give them different values, moved together.
    QTest::addRow("a plain and a turned page after the first") << QVector<int>{0, 5} << 1;
    QTest::addRow("a plain and a turned page to the front") << QVector<int>{2, 5} << 0;
}

// The pages' rotation and crop box as the file shows them travel with each page, whichever node
// it lands under.
void TestPdfArrange::movedPagesKeepWhatTheyInherited()
{
    QFETCH(QVector<int>, pages);
    QFETCH(int, position);
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("mixed.pdf"));
    QVERIFY(doc);
    // Read from the file before the move, so entry n belongs to the page labelled n + 1.
    const QStringList turns = rotations(doc->filePath()).split(QLatin1Char(' '));
    const QStringList crops =
        inheritedEntries(doc->filePath(), QStringLiteral("/CropBox")).split(QLatin1Char(' '));
    // A failed qpdf run would give the text "qpdf --json failed", which splits into three words
    // and is caught here instead of being used as page values.
    QCOMPARE(turns.size(), 6);
    QCOMPARE(crops.size(), 6);
    QCOMPARE(doc->movePages(pages, position, nullptr), S_OK);
    const QString saved = m_dir.filePath(QStringLiteral("moved%1.pdf").arg(++m_copies));
    QString error;
    QVERIFY2(doc->saveAs(saved, true, &error), qPrintable(error));
    QCOMPARE(pdftest::qpdfCheck(saved), 0);
    // The order is taken from the saved file and not from the table: this test is about the values
    // that travel with a page, while movesPages() checks the order itself.
    const QStringList order = pdftest::pageLabels(saved, 6).split(QLatin1Char(' '));
    QCOMPARE(order.size(), 6);
    QStringList expectedTurns;
    QStringList expectedCrops;
    // A label leads back to the page's first place. When page 6 moves to the front the order
    // starts with "6", so the first expected rotation is turns[5], the value page 6 had before.
    for (const QString& label : order) {
        expectedTurns << turns.value(label.toInt() - 1);
        expectedCrops << crops.value(label.toInt() - 1);
    }
    QCOMPARE(rotations(saved), expectedTurns.join(QLatin1Char(' ')));
    QCOMPARE(inheritedEntries(saved, QStringLiteral("/CropBox")),
             expectedCrops.join(QLatin1Char(' ')));
}

// A page has two gaps that leave it where it is, the one before it and the one after it: for index
// 2 these are 2 and 3. A position inside a moved block does the same: with {1, 2, 3} and 3, page 1
// stays ahead, the block 2 3 4 follows, and the order is unchanged.
void TestPdfArrange::moveThatChangesNothingAddsNoStep_data()
{
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<int>("position");
    QTest::addRow("before itself") << QVector<int>{2} << 2;
    QTest::addRow("before the next page") << QVector<int>{2} << 3;
    QTest::addRow("a block before its own end") << QVector<int>{1, 2, 3} << 3;
    QTest::addRow("the last page to the end") << QVector<int>{5} << 6;
}

void TestPdfArrange::moveThatChangesNothingAddsNoStep()
{
    QFETCH(QVector<int>, pages);
    QFETCH(int, position);
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("flat.pdf"));
    QVERIFY(doc);
    // Such a move is a success and not an error, unlike the bad input further down, but it must
    // leave no undo step and no modified mark.
    QCOMPARE(doc->movePages(pages, position, nullptr), S_OK);
    QVERIFY(!doc->canUndo());
    QVERIFY(!doc->isModified());
}

// Degrees are added to the page's present rotation and brought into the range 0 to 270: -90 gives
// 270, and 450 gives 90. Page lists may be out of order, as {2, 0} is.
void TestPdfArrange::rotatesPages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<int>("degrees");
    QTest::addColumn<QString>("expected");
    for (const char* fixture : {"flat.pdf", "nested.pdf", "objstm.pdf"}) {
        const QString f = QString::fromLatin1(fixture);
        QTest::addRow("%s: 1,3 by 90", fixture) << f << QVector<int>{2, 0} << 90 << "90 0 90 0 0 0";
        QTest::addRow("%s: by -90", fixture) << f << QVector<int>{5} << -90 << "0 0 0 0 0 270";
        QTest::addRow("%s: by 180", fixture) << f << QVector<int>{1, 4} << 180 << "0 180 0 0 180 0";
        QTest::addRow("%s: by 450", fixture) << f << QVector<int>{0} << 450 << "90 0 0 0 0 0";
    }
    // The turn is added to the inherited value and not to 0, so 90 + 90 gives 180 for the two
    // chosen pages, while the others go on inheriting 90.
    QTest::addRow("inherited 90, by 90")
        << "nested90.pdf" << QVector<int>{0, 3} << 90 << "180 90 90 180 90 90";
    // 90 - 90 gives 0, which has to be stated for the page. Leaving /Rotate out would let the
    // node's 90 show through again.
    QTest::addRow("inherited 90, by -90")
        << "nested90.pdf" << QVector<int>{5} << -90 << "90 90 90 90 90 0";
}

void TestPdfArrange::rotatesPages()
{
    QFETCH(QString, fixture);
    QFETCH(QVector<int>, pages);
    QFETCH(int, degrees);
    QFETCH(QString, expected);
    KComPtr<KPdfHostDocument> doc = openCopy(fixture);
    QVERIFY(doc);
    const QString unrotated = rotations(doc->filePath());
    const QSizeF size = doc->pageSize(pages.first());
    QCOMPARE(doc->rotatePages(pages, degrees, nullptr), S_OK);
    QCOMPARE(doc->undoText(), QStringLiteral("Rotate pages"));
    // Width and height change places when the turn is an odd number of quarters. 450 % 180 is 90
    // and -90 % 180 is -90, both non-zero, so the size is transposed; 180 leaves 0 and the size
    // stays.
    QCOMPARE(doc->pageSize(pages.first()), degrees % 180 ? size.transposed() : size);
    const QString saved = m_dir.filePath(QStringLiteral("rotated%1.pdf").arg(++m_copies));
    // Runs three times on the same path, so each save replaces the file from the step before. A
    // failing check inside the lambda leaves the lambda only; Qt Test still records the failure.
    const auto check = [&](const QString& rotation) {
        QString error;
        QVERIFY2(doc->saveAs(saved, true, &error), qPrintable(error));
        QCOMPARE(pdftest::qpdfCheck(saved), 0);
        QCOMPARE(rotations(saved), rotation);
        // The text stays on the same pages.
        QCOMPARE(pdftest::pageLabels(saved, 6), QStringLiteral("1 2 3 4 5 6"));
    };
    check(expected);
    // The pages keep their objects: what points at them (links, bookmarks) still does.
    const KPdfStateSnapshotPtr rotated = doc->stateSnapshot();
    QVERIFY(rotated);
    QVERIFY(doc->undo());
    QCOMPARE(doc->pageSize(pages.first()), size);
    const KPdfStateSnapshotPtr back = doc->stateSnapshot();
    QVERIFY(back);
    // The snapshot taken before the undo is still held, so the page objects of both states can be
    // compared. A rotation that replaced a page object with a new one would fail here.
    QCOMPARE(back->pageObjects, rotated->pageObjects);
    check(unrotated);
    QVERIFY(doc->redo());
    check(expected);
}

// Each duplicate stands directly after its own original, even in a run: {2, 3} gives 3 3 4 4 and
// not 3 4 3 4.
void TestPdfArrange::duplicatesPages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<QString>("expected");
    for (const char* fixture : {"flat.pdf", "nested.pdf", "objstm.pdf"}) {
        const QString f = QString::fromLatin1(fixture);
        QTest::addRow("%s: page 2", fixture) << f << QVector<int>{1} << "1 2 2 3 4 5 6";
        QTest::addRow("%s: first and last", fixture)
            << f << QVector<int>{5, 0} << "1 1 2 3 4 5 6 6";
        QTest::addRow("%s: a run", fixture) << f << QVector<int>{2, 3} << "1 2 3 3 4 4 5 6";
    }
}

void TestPdfArrange::duplicatesPages()
{
    QFETCH(QString, fixture);
    QFETCH(QVector<int>, pages);
    QFETCH(QString, expected);
    KComPtr<KPdfHostDocument> doc = openCopy(fixture);
    QVERIFY(doc);
    QCOMPARE(doc->duplicatePages(pages, nullptr), S_OK);
    QCOMPARE(doc->undoText(), QStringLiteral("Duplicate pages"));
    QCOMPARE(doc->pageCount(), 6 + pages.size());
    QCOMPARE(savedLabels(doc.get()), expected);
    // A copy is a page object of its own, then rotated alone.
    const int copy = std::max(pages.first(), pages.last()) + 1;
    QCOMPARE(doc->rotatePages({copy}, 90, nullptr), S_OK);
    const QString saved = m_dir.filePath(QStringLiteral("dup%1.pdf").arg(++m_copies));
    QVERIFY(doc->saveAs(saved, true));
    QVector<QString> turned(doc->pageCount(), QStringLiteral("0"));
    // One page of an equal pair turns and its twin must keep 0. With {1}, index 2 turns and index
    // 1 stays; if both places shared one page object, both would read 90.
    turned[copy] = QStringLiteral("90");
    QCOMPARE(rotations(saved), QStringList::fromVector(turned).join(QLatin1Char(' ')));
    // Two steps are taken back, the rotation and then the duplication. The single redo that
    // follows brings back the duplication alone, which the labels are enough to show.
    QVERIFY(doc->undo());
    QVERIFY(doc->undo());
    QCOMPARE(savedLabels(doc.get()), labels({1, 2, 3, 4, 5, 6}));
    QVERIFY(doc->redo());
    QCOMPARE(savedLabels(doc.get()), expected);
}

void TestPdfArrange::duplicateGivesTheCopyItsOwnAnnotations()
{
    // The first page has an annotation and the second has none, so after duplicating, the first
    // two pages of the result are the pair to compare.
    QVector<KPdfFixtures::Page> pages(2);
    pages[0].title = QStringLiteral("Page 1");
    pages[0].annotation = KPdfFixtures::Page::Annotation::Visible;
    pages[1].title = QStringLiteral("Page 2");
    const QString path = m_dir.filePath(QStringLiteral("annotated.pdf"));
    QVERIFY(KPdfFixtures::writePdf(path, pages));
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    QCOMPARE(doc->duplicatePages({0}, nullptr), S_OK);
    const QString out = m_dir.filePath(QStringLiteral("annotated-dup.pdf"));
    QVERIFY2(doc->saveAs(out, true, &error), qPrintable(error));
    QCOMPARE(pdftest::qpdfCheck(out), 0);
    QCOMPARE(pdftest::pageLabels(out, 3), QStringLiteral("1 1 2"));
    int code = -1;
    const QJsonObject top =
        QJsonDocument::fromJson(
            pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), out}, &code))
            .object();
    QCOMPARE(code, 0);
    const QJsonObject objects = top.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    const QJsonArray list = top.value(QStringLiteral("pages")).toArray();
    QStringList annotations;
    for (int i = 0; i < 2; ++i) {
        const QString page = list.at(i).toObject().value(QStringLiteral("object")).toString();
        const QJsonValue annots = objects.value(QStringLiteral("obj:") + page)
                                      .toObject()
                                      .value(QStringLiteral("value"))
                                      .toObject()
                                      .value(QStringLiteral("/Annots"));
        // This needs /Annots to be an array written directly in the page: a reference to one would
        // appear as a string in the JSON and count as empty here.
        QCOMPARE(annots.toArray().size(), 1);
        // An entry is a reference such as "12 0 R", which serves both as the object's identity
        // and, after "obj:", as its key in the object map.
        const QString annot = annots.toArray().at(0).toString();
        annotations << annot;
        // Each annotation names the page it sits on, when it names one.
        const QJsonValue owner = objects.value(QStringLiteral("obj:") + annot)
                                     .toObject()
                                     .value(QStringLiteral("value"))
                                     .toObject()
                                     .value(QStringLiteral("/P"));
        // /P is optional for an annotation, so its absence is accepted. When present it must name
        // this page, which fails if the copy's annotation still points to the original page.
        if (!owner.isUndefined())
            QCOMPARE(owner.toString(), page);
    }
    // Two references to the same object would mean that editing the annotation on one page also
    // changes the other.
    QVERIFY(annotations.at(0) != annotations.at(1));
}

// A cancelled operation keeps the units already done. In each row pages 1 and 3 are handled and
// page 5 is left as it was: the move leaves 5 between 4 and 6, and the copy inserts 1 3 at gap 1
// without a 5. The rotation column has one entry per page of the result, so eight where two pages
// were added.
void TestPdfArrange::cancelHalfWayKeepsAWholeDocument_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("rotation");
    // Pages 1, 3 and 5 (zero-based 0, 2, 4), cancelled after two units.
    QTest::addRow("move") << "move 6"
                          << "2 4 5 6 1 3"
                          << "0 0 0 0 0 0";
    QTest::addRow("rotate") << "rotate 90"
                            << "1 2 3 4 5 6"
                            << "90 0 90 0 0 0";
    QTest::addRow("duplicate") << "duplicate"
                               << "1 1 2 3 3 4 5 6"
                               << "0 0 0 0 0 0 0 0";
    QTest::addRow("copy") << "copy 1"
                          << "1 1 3 2 3 4 5 6"
                          << "0 0 0 0 0 0 0 0";
}

void TestPdfArrange::cancelHalfWayKeepsAWholeDocument()
{
    QFETCH(QString, op);
    QFETCH(QString, expected);
    QFETCH(QString, rotation);
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("nested.pdf"));
    QVERIFY(doc);
    Callback callback(Callback::Action::Cancel, 2);
    // E_ABORT reports the cancel, but it does not mean that the document is unchanged: the
    // finished part is there and can be undone.
    QCOMPARE(arrange(doc.get(), op, {0, 2, 4}, &callback), E_ABORT);
    QCOMPARE(doc->GetState(), 0);
    // Two units done out of a total of three: the total stays the one announced for the full
    // request.
    QCOMPARE(pdftest::checkReports(callback.reports(), 2, 3), QString());
    QVERIFY(doc->canUndo());
    QCOMPARE(savedLabels(doc.get()), expected);
    const QString saved = m_dir.filePath(QStringLiteral("cancel%1.pdf").arg(++m_copies));
    QVERIFY(doc->saveAs(saved, true));
    QCOMPARE(rotations(saved), rotation);
    // One undo takes back both finished units together, and nothing is left to undo after it.
    QVERIFY(doc->undo());
    QCOMPARE(savedLabels(doc.get()), labels({1, 2, 3, 4, 5, 6}));
    QVERIFY(!doc->canUndo());
}

void TestPdfArrange::copiesPagesFromAnotherDocument_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("editedSource");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("rotation");
    for (const char* fixture : {"flat.pdf", "nested.pdf", "objstm.pdf"}) {
        const QString f = QString::fromLatin1(fixture);
        // The list names D before B, yet they arrive as B D, in the order of the source document.
        // The 90 in the third place is B's own rotation, carried over with the page.
        QTest::addRow("%s: B,D before page 3", fixture)
            << f << QVector<int>{3, 1} << 2 << false << "1 2 B D 3 4 5 6"
            << "0 0 90 0 0 0 0 0";
        QTest::addRow("%s: at the end", fixture)
            << f << QVector<int>{0} << 6 << false << "1 2 3 4 5 6 A"
            << "0 0 0 0 0 0 0";
        // The source as edited (D moved to the front, A turned), not as its file.
        QTest::addRow("%s: from the edited source", fixture)
            << f << QVector<int>{0, 1} << 0 << true << "D A 1 2 3 4 5 6"
            << "0 180 0 0 0 0 0 0";
    }
}

void TestPdfArrange::copiesPagesFromAnotherDocument()
{
    QFETCH(QString, fixture);
    QFETCH(QVector<int>, pages);
    QFETCH(int, position);
    QFETCH(bool, editedSource);
    QFETCH(QString, expected);
    QFETCH(QString, rotation);
    KComPtr<KPdfHostDocument> doc = openCopy(fixture);
    KComPtr<KPdfHostDocument> source = openCopy(QStringLiteral("letters.pdf"));
    QVERIFY(doc && source);
    if (editedSource) {
        QCOMPARE(source->movePages({3}, 0, nullptr), S_OK);
        // After the move the source reads D A B C, so index 1 is now A. Neither edit is saved, so
        // the source file on disk still has the old order, and a copy made from that file would
        // give other pages.
        QCOMPARE(source->rotatePages({1}, 180, nullptr), S_OK);
    }
    Callback callback;
    QCOMPARE(doc->copyPagesFrom(source.get(), pages, position, &callback), S_OK);
    QCOMPARE(doc->undoText(), QStringLiteral("Copy pages"));
    QCOMPARE(pdftest::checkReports(callback.reports(), pages.size(), pages.size()), QString());
    QCOMPARE(doc->pageCount(), 6 + pages.size());
    QCOMPARE(savedLabels(doc.get()), expected);
    const QString saved = m_dir.filePath(QStringLiteral("copied%1.pdf").arg(++m_copies));
    QVERIFY(doc->saveAs(saved, true));
    QCOMPARE(rotations(saved), rotation);
    // The source is only read.
    QCOMPARE(source->canUndo(), editedSource);
    QCOMPARE(source->pageCount(), 4);
    QVERIFY(doc->undo());
    QCOMPARE(savedLabels(doc.get()), labels({1, 2, 3, 4, 5, 6}));
    QVERIFY(doc->redo());
    QCOMPARE(savedLabels(doc.get()), expected);
}

void TestPdfArrange::copiesPagesWithinTheDocument()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("nested.pdf"));
    QVERIFY(doc);
    // The order becomes 6 1 2 3 4 5, so indexes 0 and 2 stand for pages 6 and 2. Copying by the
    // positions in the file would have given 1 and 3.
    QCOMPARE(doc->movePages({5}, 0, nullptr), S_OK);
    QCOMPARE(doc->copyPagesFrom(doc.get(), {0, 2}, 6, nullptr), S_OK);
    QCOMPARE(savedLabels(doc.get()), QStringLiteral("6 1 2 3 4 5 6 2"));
    // Removes the copied pages but keeps the earlier move, since the two are separate steps.
    QVERIFY(doc->undo());
    QCOMPARE(savedLabels(doc.get()), QStringLiteral("6 1 2 3 4 5"));
}

void TestPdfArrange::copyRefusesBadInput()
{
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("flat.pdf"));
    KComPtr<KPdfHostDocument> source = openCopy(QStringLiteral("letters.pdf"));
    QVERIFY(doc && source);
    // A missing source has a return code of its own; the faulty page lists and positions below
    // share E_INVALIDARG.
    QCOMPARE(doc->copyPagesFrom(nullptr, {0}, 0, nullptr), E_POINTER);
    QCOMPARE(doc->copyPagesFrom(source.get(), {}, 0, nullptr), E_INVALIDARG);
    // The source has four pages, so index 4 is one too many, although it would be valid in the
    // six-page target: page numbers are checked against the source.
    QCOMPARE(doc->copyPagesFrom(source.get(), {4}, 0, nullptr), E_INVALIDARG);
    QCOMPARE(doc->copyPagesFrom(source.get(), {1, 1}, 0, nullptr), E_INVALIDARG);
    // Positions are checked against the target, where 6 is the end and 7 is too far.
    QCOMPARE(doc->copyPagesFrom(source.get(), {1}, 7, nullptr), E_INVALIDARG);
    QCOMPARE(doc->copyPagesFrom(source.get(), {1}, -1, nullptr), E_INVALIDARG);
    QVERIFY(!doc->canUndo());
    QCOMPARE(savedLabels(doc.get()), labels({1, 2, 3, 4, 5, 6}));
}

// Extraction follows the order of the list, unlike moving and copying: {5, 0, 2} gives "6 1 3".
void TestPdfArrange::extractsPages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("expected");
    for (const char* fixture : {"flat.pdf", "nested.pdf", "objstm.pdf"}) {
        const QString f = QString::fromLatin1(fixture);
        QTest::addRow("%s: 2,4-5", fixture) << f << QVector<int>{1, 3, 4} << false << "2 4 5";
        QTest::addRow("%s: in the order given", fixture)
            << f << QVector<int>{5, 0, 2} << false << "6 1 3";
        // After moving page 6 to the front: the edited state, not the file.
        QTest::addRow("%s: edited", fixture) << f << QVector<int>{0, 1} << true << "6 1";
    }
}

void TestPdfArrange::extractsPages()
{
    QFETCH(QString, fixture);
    QFETCH(QVector<int>, pages);
    QFETCH(bool, edited);
    QFETCH(QString, expected);
    KComPtr<KPdfHostDocument> doc = openCopy(fixture);
    QVERIFY(doc);
    if (edited)
        QCOMPARE(doc->movePages({5}, 0, nullptr), S_OK);
    // Read after the move, which changes the open document but not its file, and compared again
    // after the extraction.
    const QString before = pdftest::pageLabels(doc->filePath(), 6);
    const QString out = m_dir.filePath(QStringLiteral("extract%1.pdf").arg(++m_copies));
    QString error;
    QVERIFY2(doc->extractPages(pages, out, &error), qPrintable(error));
    QCOMPARE(pdftest::qpdfCheck(out), 0);
    QCOMPARE(pdftest::qpdfPageCount(out), pages.size());
    QCOMPARE(pdftest::pageLabels(out, pages.size()), expected);
    // Only the pages asked for are in the file.
    QCOMPARE(pdftest::pageContents(out).size(), pages.size());
    // The document, its file and its history stay.
    QCOMPARE(doc->filePath().endsWith(fixture), true);
    QCOMPARE(pdftest::pageLabels(doc->filePath(), 6), before);
    // Extraction adds no undo step, so the history and the modified mark depend solely on whether
    // the row made a move beforehand.
    QCOMPARE(doc->canUndo(), edited);
    QCOMPARE(doc->isModified(), edited);
    QCOMPARE(doc->pageCount(), 6);
}

// The message column is a part of the expected error text. Messages count pages from 1, so index 6
// is reported as page 7.
void TestPdfArrange::extractRefuses_data()
{
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<QString>("target"); // "own", "link", or a file name
    QTest::addColumn<QString>("message");
    QTest::addRow("the document's file") << QVector<int>{1} << "own"
                                         << "own file";
    QTest::addRow("a link to it") << QVector<int>{1} << "link"
                                  << "own file";
    QTest::addRow("no page") << QVector<int>{} << "out.pdf"
                             << "no page given";
    QTest::addRow("past the end") << QVector<int>{1, 6} << "out.pdf"
                                  << "has no page 7";
    QTest::addRow("twice") << QVector<int>{1, 1} << "out.pdf"
                           << "named twice";
    // The full path gets a prefix such as "refused3-none/out.pdf", whose folder does not exist.
    // The message names the file without its folder.
    QTest::addRow("no folder") << QVector<int>{1} << "none/out.pdf"
                               << "cannot save out.pdf";
}

void TestPdfArrange::extractRefuses()
{
    QFETCH(QVector<int>, pages);
    QFETCH(QString, target);
    QFETCH(QString, message);
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("flat.pdf"));
    QVERIFY(doc);
    QString path = m_dir.filePath(QStringLiteral("refused%1-").arg(++m_copies) + target);
    if (target == QLatin1String("own"))
        path = doc->filePath();
    // The link sits at a different path from the document's file but leads to it, so comparing the
    // two paths as text would not be enough to refuse it.
    if (target == QLatin1String("link"))
        QVERIFY(QFile::link(doc->filePath(), path));
    QFile original(doc->filePath());
    QVERIFY(original.open(QIODevice::ReadOnly));
    // Kept from before the attempt, so that a refusal which had already written to the file is
    // noticed even if the pages still read the same.
    const QByteArray bytes = original.readAll();
    QString error;
    QVERIFY(!doc->extractPages(pages, path, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // Error texts must stay on one line.
    QVERIFY(!error.contains(QLatin1Char('\n')));
    QFile after(doc->filePath());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
    QVERIFY(!doc->canUndo());
}

void TestPdfArrange::busyWhileAnotherOperationRuns()
{
    // The cast is needed because the top bit is set: the literal is unsigned, while HRESULT is
    // signed and shows a failure as a negative value.
    constexpr HRESULT busy = static_cast<HRESULT>(0x800700AAu);
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("flat.pdf"));
    KComPtr<KPdfHostDocument> other = openCopy(QStringLiteral("letters.pdf"));
    QVERIFY(doc && other);
    // Stops the move after one of its three units, which holds the document in the middle of an
    // operation while the calls below are tried.
    Callback callback(Callback::Action::Pause, 1);
    // The async policy forces a separate thread. With a deferred start the move would not run
    // until its result was asked for, and the wait for the pause would time out.
    std::future<HRESULT> result = std::async(std::launch::async, [&] {
        return doc->movePages({0, 1, 2}, 6, &callback);
    });
    // Releases the worker when a check below returns early. It is declared after `result` and so
    // destroyed before it; the destructor of a future from std::async waits for its task, which
    // would never end while the callback is paused. On the normal path the move is already
    // finished by then.
    struct Unblock
    {
        Callback& callback;
        ~Unblock() { callback.cancel(); }
    } unblock{callback};
    QVERIFY(callback.waitUntilPaused(20000));
    QCOMPARE(doc->GetState(), 2);
    QCOMPARE(doc->movePages({3}, 0, nullptr), busy);
    QCOMPARE(doc->rotatePages({3}, 90, nullptr), busy);
    QCOMPARE(doc->duplicatePages({3}, nullptr), busy);
    // The other document is idle; it is the busy target that makes the copy fail.
    QCOMPARE(doc->copyPagesFrom(other.get(), {0}, 0, nullptr), busy);
    QString error;
    QVERIFY(!doc->extractPages({3}, m_dir.filePath(QStringLiteral("busy.pdf")), &error));
    // Extraction reports through a text and not an HRESULT, so the wording is what tells this
    // refusal from any other.
    QVERIFY2(error.contains(QStringLiteral("a page operation is running")), qPrintable(error));
    callback.setPaused(false);
    // Waiting with a limit first lets a stuck move fail the test, where get() alone would block.
    QCOMPARE(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    QCOMPARE(result.get(), S_OK);
    // The paused move completes in full, and none of the refused calls has left a trace in the
    // order.
    QCOMPARE(savedLabels(doc.get()), QStringLiteral("4 5 6 1 2 3"));
    QCOMPARE(doc->undoText(), QStringLiteral("Move pages"));
}

void TestPdfArrange::movesThousandScatteredPagesOfTwentyThousand()
{
    const QString path = m_dir.filePath(QStringLiteral("n20000.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writeNumberedPdf(path, 20000, QSizeF(612, 792), &error),
             qPrintable(error));
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    QVector<int> pages;
    // 7919 shares no factor with 20000, so the 1,000 numbers are all different, as a move
    // requires. They come out scattered and unsorted: 0, 7919, 15838, 3757 and so on. The largest
    // product, 999 * 7919, fits easily in an int.
    for (int i = 0; i < 1000; ++i)
        pages << (i * 7919) % 20000;
    Callback callback;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(doc->movePages(pages, 10000, &callback), S_OK);
    // The time is logged for information; no limit is checked.
    qInfo("moving 1,000 of 20,000 pages: %lld ms", timer.elapsed());
    QCOMPARE(pdftest::checkReports(callback.reports(), 1000, 1000), QString());
    // Reports must be thinned out: 1,000 units may cause at most 101 of them.
    QVERIFY(callback.reports().size() <= 101);
    // The moved block is in document order, so after sorting, the first and last entries are the
    // pages expected at its two ends.
    std::sort(pages.begin(), pages.end());
    // The first page left before position 10000, the block, the first page after it.
    const int before =
        int(std::count_if(pages.begin(), pages.end(), [](int p) { return p < 10000; }));
    const QString out = m_dir.filePath(QStringLiteral("moved20000.pdf"));
    QVERIFY2(doc->saveAs(out, true, &error), qPrintable(error));
    QCOMPARE(pdftest::qpdfPageCount(out), 20000);
    // Of the 10,000 pages ahead of the position, `before` are moved away, so the rest fill the
    // places up to the block.
    const int block = 10000 - before; // zero-based index of the block's first page
    // Page numbers are one-based here and indexes zero-based, hence the + 1 on both sides.
    QCOMPARE(pdftest::pageLabel(out, block + 1), QString::number(pages.first() + 1));
    QCOMPARE(pdftest::pageLabel(out, block + 1000), QString::number(pages.last() + 1));
    // The page right after the block is the one from index 10000, with the label 10001. It is not
    // among the moved ones: i * 7919 leaves a remainder of 10000 first at i = 10000, well past the
    // loop's end.
    QCOMPARE(pdftest::pageLabel(out, block + 1001), QStringLiteral("10001"));
    // Removes the two large files now instead of keeping them until the whole run ends.
    QFile::remove(path);
    QFile::remove(out);
}

void TestPdfArrange::refusesBadInput_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QVector<int>>("pages");
    // The arguments in these four operations are valid, so the page list alone can be the cause of
    // the refusal. {2, 6} also has a valid page, which must not be processed before the bad one is
    // found, and {3, 1, 3} has its repeat apart, so comparing neighbours would miss it.
    for (const char* op : {"move 1", "rotate 90", "duplicate", "copy 1"}) {
        QTest::addRow("%s: no page", op) << op << QVector<int>{};
        QTest::addRow("%s: negative", op) << op << QVector<int>{-1};
        QTest::addRow("%s: past the end", op) << op << QVector<int>{2, 6};
        QTest::addRow("%s: twice", op) << op << QVector<int>{3, 1, 3};
    }
    QTest::addRow("move before -1") << "move -1" << QVector<int>{2};
    // With six pages the end is position 6, so 7 is the first value out of range.
    QTest::addRow("move past the end") << "move 7" << QVector<int>{2};
    // 45 and -100 are not multiples of 90, the only turns a PDF page can have.
    QTest::addRow("rotate by 45") << "rotate 45" << QVector<int>{2};
    QTest::addRow("rotate by -100") << "rotate -100" << QVector<int>{2};
}

void TestPdfArrange::refusesBadInput()
{
    QFETCH(QString, op);
    QFETCH(QVector<int>, pages);
    KComPtr<KPdfHostDocument> doc = openCopy(QStringLiteral("flat.pdf"));
    QVERIFY(doc);
    QCOMPARE(arrange(doc.get(), op, pages, nullptr), E_INVALIDARG);
    // Refusal comes before any change, so there is no undo step, no modified mark and, in the
    // saved copy, no difference in the pages.
    QVERIFY(!doc->canUndo());
    QVERIFY(!doc->isModified());
    QCOMPARE(savedLabels(doc.get()), labels({1, 2, 3, 4, 5, 6}));
}

FOLIO_TEST_MAIN(TestPdfArrange)
#include "tst_pdfarrange.moc"
