// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine's one writer: every destination with every layout, the check of a written file
// before it replaces anything, and what it refuses.

#include "foliotest.h"

#include "kfzdocument.h"
#include "kfzpagearrange.h"
#include "kfzpagetree.h"
#include "kfzwriter.h"
#include "kpdffixtures.h"
#include "pdftestsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <memory>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Cuts the written file short, as a full disk or a bad writer would: the check must refuse it.
void truncateWrittenFile(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadWrite))
        f.resize(f.size() / 2);
}

// What spoilNumberedFile does to a written file (set before the write).
QByteArray g_brokenCount;  // "/Count " whose number's first digit is changed where it last is
QByteArray g_brokenHeader; // "N 0 obj" whose "obj" is spoiled where it last appears
QByteArray g_swapFirst;    // " A 0 R" and " B 0 R": swapped where they last appear (an
QByteArray g_swapSecond;   // update's /Kids come after the original's)

// A writer that lost an object's place in the file, or put two pages in each other's place,
// on pages a sample of page hashes does not look at.
void spoilNumberedFile(const QString& path)
{
    QByteArray bytes = readAll(path);
    if (!g_brokenHeader.isEmpty()) {
        const int at = bytes.lastIndexOf("\n" + g_brokenHeader);
        if (at >= 0)
            bytes[at + g_brokenHeader.size()] = 'x';
    }
    if (!g_brokenCount.isEmpty()) {
        const int at = bytes.lastIndexOf(g_brokenCount);
        if (at >= 0) {
            const int digit = at + g_brokenCount.size();
            bytes[digit] = bytes.at(digit) == '9' ? '8' : char(bytes.at(digit) + 1);
        }
    }
    if (!g_swapFirst.isEmpty()) {
        const int a = bytes.lastIndexOf(g_swapFirst);
        const int b = bytes.lastIndexOf(g_swapSecond);
        if (a >= 0 && b >= 0 && g_swapFirst.size() == g_swapSecond.size()) {
            bytes.replace(a, g_swapFirst.size(), g_swapSecond);
            bytes.replace(b, g_swapSecond.size(), g_swapFirst);
        }
    }
    writeFile(path, bytes);
}

// Three pages ("Page 1" to "Page 3") with what a save must carry along: a form field whose
// widget is on page 1, a link on page 2 to page 3, and an outline entry for each page.
// A file of `objects` (by number, PDF syntax) with its table; object 1 is the catalog.
QByteArray pdfOf(const QMap<int, QByteArray>& objects)
{
    QByteArray out = "%PDF-1.7\n";
    QMap<int, int> offsets;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        offsets[it.key()] = out.size();
        out += QByteArray::number(it.key()) + " 0 obj\n" + it.value() + "\nendobj\n";
    }
    const int xref = out.size();
    const int size = objects.lastKey() + 1;
    out += "xref\n0 " + QByteArray::number(size) + "\n";
    for (int num = 0; num < size; ++num) {
        if (offsets.contains(num))
            out += QByteArray::number(offsets[num]).rightJustified(10, '0') + " 00000 n\r\n";
        else
            out += num == 0 ? "0000000000 65535 f\r\n" : "0000000000 00000 f\r\n";
    }
    out += "trailer\n<</Size " + QByteArray::number(size) + "/Root 1 0 R>>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Two pages; the first one's dictionary carries `probe` (PDF syntax) under /FolioProbe.
QByteArray probedPages(const QByteArray& probe)
{
    QMap<int, QByteArray> objects;
    objects[1] = "<</Type/Catalog/Pages 2 0 R>>";
    objects[2] = "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>";
    objects[3] =
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 400]/Contents 5 0 R/FolioProbe " + probe + ">>";
    objects[4] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 400]/Contents 5 0 R>>";
    const QByteArray content = "BT /F1 12 Tf 72 300 Td (Page) Tj ET";
    objects[5] = "<</Length " + QByteArray::number(content.size()) + ">>\nstream\n" + content +
                 "\nendstream";
    return pdfOf(objects);
}

// What qpdf reads as the first page's /FolioProbe.
QJsonValue probeOf(const QString& path)
{
    int code = -1;
    const QJsonObject json =
        QJsonDocument::fromJson(
            pdftest::runTool(QStringLiteral("qpdf"),
                             {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
                              QStringLiteral("--json-key=qpdf"), path},
                             &code))
            .object();
    if (code != 0)
        return QJsonValue();
    const QString page = json[QStringLiteral("pages")]
                             .toArray()
                             .at(0)
                             .toObject()[QStringLiteral("object")]
                             .toString();
    const QJsonObject objects = json[QStringLiteral("qpdf")].toArray()[1].toObject();
    return objects[QStringLiteral("obj:") + page][QStringLiteral("value")]
        .toObject()[QStringLiteral("/FolioProbe")];
}

QByteArray formsOutlinesAndLinks()
{
    QMap<int, QByteArray> objects;
    objects[1] = "<</Type/Catalog/Pages 2 0 R/Outlines 20 0 R/AcroForm<</Fields[30 0 R]"
                 "/DA(/F1 0 Tf 0 g)/DR<</Font<</F1 9 0 R>>>>>>>>";
    objects[2] = "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3>>";
    for (int i = 0; i < 3; ++i) {
        const QByteArray annots = i == 0 ? "/Annots[30 0 R]" : i == 1 ? "/Annots[31 0 R]" : "";
        objects[3 + i] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 400]/Resources<</Font<</F1 "
                         "9 0 R>>>>/Contents " +
                         QByteArray::number(6 + i) + " 0 R" + annots + ">>";
        const QByteArray content =
            "BT /F1 12 Tf 72 300 Td (Page " + QByteArray::number(i + 1) + ") Tj ET";
        objects[6 + i] = "<</Length " + QByteArray::number(content.size()) + ">>\nstream\n" +
                         content + "\nendstream";
    }
    objects[9] = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";
    objects[20] = "<</Type/Outlines/First 21 0 R/Last 23 0 R/Count 3>>";
    objects[21] = "<</Title(One)/Parent 20 0 R/Next 22 0 R/Dest[3 0 R/Fit]>>";
    objects[22] = "<</Title(Two)/Parent 20 0 R/Prev 21 0 R/Next 23 0 R/Dest[4 0 R/Fit]>>";
    objects[23] = "<</Title(Three)/Parent 20 0 R/Prev 22 0 R/Dest[5 0 R/Fit]>>";
    objects[30] = "<</Type/Annot/Subtype/Widget/FT/Tx/T(name)/V(Ada)/Rect[72 100 200 120]/P 3 0 "
                  "R/DA(/F1 0 Tf 0 g)>>";
    objects[31] = "<</Type/Annot/Subtype/Link/Rect[72 100 200 120]/Border[0 0 0]/Dest[5 0 R/Fit]>>";
    return pdfOf(objects);
}

QByteArray reference(int num)
{
    return " " + QByteArray::number(num) + " 0 R";
}

} // namespace

class TestPdfWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesEveryDestinationAndLayout_data();
    void writesEveryDestinationAndLayout();
    void checkedFileNeverReplacesTheTargetWhenItIsWrong_data();
    void checkedFileNeverReplacesTheTargetWhenItIsWrong();
    void refusesAFullRewriteIntoMemory();
    void checkOfTheNumberedFileRefusesWhatTheSampleMisses_data();
    void checkOfTheNumberedFileRefusesWhatTheSampleMisses();
    void copyKeepsWhatOnlyObjectStreamsReachAndDropsTheRest_data();
    void savesKeepFormsOutlinesAndLinksInEveryLayout_data();
    void savesKeepFormsOutlinesAndLinksInEveryLayout();
    void copyKeepsWhatOnlyObjectStreamsReachAndDropsTheRest();
    void changedObjectsReadBackAsTheyWere_data();
    void changedObjectsReadBackAsTheyWere();

private:
    // The fixture with its pages in reverse order (5 4 3 2 1), in memory only.
    std::unique_ptr<KFzDocument> reversedDocument();

    std::unique_ptr<QTemporaryDir> m_tmp;
    QDir m_dir;
    QString m_source;
    QByteArray m_sourceBytes;
};

void TestPdfWriter::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_dir = QDir(m_tmp->path());
    m_source = m_dir.filePath(QStringLiteral("source.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writeNumberedPdf(m_source, 5, QSizeF(300, 400), &error),
             qPrintable(error));
    m_sourceBytes = readAll(m_source);
    QVERIFY(!m_sourceBytes.isEmpty());
}

void TestPdfWriter::cleanup()
{
    KFzDocument::setWrittenFileHook(nullptr);
    g_brokenCount.clear();
    g_brokenHeader.clear();
    g_swapFirst.clear();
    g_swapSecond.clear();
    m_tmp.reset();
}

std::unique_ptr<KFzDocument> TestPdfWriter::reversedDocument()
{
    std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(m_sourceBytes);
    KPdfPageList pages = KFzPageTree::flatten(*doc);
    pages.reverse(0, pages.size() - 1, pages.size() / 2, KPdfPageList::Units());
    KFzPageTree::write(*doc, pages);
    return doc;
}

void TestPdfWriter::writesEveryDestinationAndLayout_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<bool>("incremental");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("keepsTheOriginalBytes");
    QTest::addRow("file, incremental") << true << true << false << true;
    QTest::addRow("file, full") << true << false << false << false;
    QTest::addRow("file, full compact") << true << false << true << false;
    QTest::addRow("memory, incremental") << false << true << false << true;
}

void TestPdfWriter::writesEveryDestinationAndLayout()
{
    QFETCH(bool, toFile);
    QFETCH(bool, incremental);
    QFETCH(bool, compact);
    QFETCH(bool, keepsTheOriginalBytes);
    std::unique_ptr<KFzDocument> doc = reversedDocument();
    const QString out = m_dir.filePath(QStringLiteral("out.pdf"));
    KFzWriter writer(*doc);
    if (toFile) {
        writer.setOutputFile(out);
        writer.setCheckedPages(5);
    }
    writer.setIncremental(incremental);
    writer.setCompact(compact);
    QString why;
    QVERIFY2(writer.write(&why), qPrintable(why));
    if (toFile) {
        QVERIFY(writer.bytes().isEmpty());
    } else {
        QVERIFY(!QFile::exists(out));
        QVERIFY(writeFile(out, writer.bytes()));
    }
    const QByteArray written = readAll(out);
    QCOMPARE(written.startsWith(m_sourceBytes), keepsTheOriginalBytes);
    QCOMPARE(pdftest::qpdfCheck(out), 0);
    QCOMPARE(pdftest::pageLabels(out, 5), QStringLiteral("5 4 3 2 1"));
    // The document in memory is as it was: a second write gives the same pages.
    QCOMPARE(KFzPageTree::pageObjectNumbers(*doc).size(), std::size_t(5));
    QCOMPARE(readAll(m_source), m_sourceBytes);
}

void TestPdfWriter::checkedFileNeverReplacesTheTargetWhenItIsWrong_data()
{
    QTest::addColumn<bool>("incremental");
    QTest::addColumn<bool>("checked");
    QTest::addRow("incremental, checked") << true << true;
    QTest::addRow("full, checked") << false << true;
    // Unchecked, the hook (called by the check only) never sees the file.
    QTest::addRow("incremental, unchecked") << true << false;
    QTest::addRow("full, unchecked") << false << false;
}

void TestPdfWriter::checkedFileNeverReplacesTheTargetWhenItIsWrong()
{
    QFETCH(bool, incremental);
    QFETCH(bool, checked);
    std::unique_ptr<KFzDocument> doc = reversedDocument();
    const QString target = m_dir.filePath(QStringLiteral("target.pdf"));
    const QByteArray before("not replaced");
    QVERIFY(writeFile(target, before));
    KFzDocument::setWrittenFileHook(truncateWrittenFile);
    KFzWriter writer(*doc);
    writer.setOutputFile(target);
    writer.setIncremental(incremental);
    if (checked)
        writer.setCheckedPages(5);
    QString why;
    const bool written = writer.write(&why);
    KFzDocument::setWrittenFileHook(nullptr);
    QCOMPARE(written, !checked);
    if (checked) {
        QVERIFY(!why.isEmpty());
        QVERIFY2(!why.contains(QLatin1String(".folio-")), qPrintable(why));
        QCOMPARE(readAll(target), before);
    } else {
        QCOMPARE(pdftest::pageLabels(target, 5), QStringLiteral("5 4 3 2 1"));
    }
    // Nothing but the source and the target is left in the folder.
    QStringList left = m_dir.entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("source.pdf"), QStringLiteral("target.pdf")}));
}

void TestPdfWriter::refusesAFullRewriteIntoMemory()
{
    std::unique_ptr<KFzDocument> doc = reversedDocument();
    KFzWriter writer(*doc);
    writer.setIncremental(false);
    QString why;
    QVERIFY(!writer.write(&why));
    QVERIFY(!why.isEmpty());
    QVERIFY(writer.bytes().isEmpty());
}

void TestPdfWriter::checkOfTheNumberedFileRefusesWhatTheSampleMisses_data()
{
    QTest::addColumn<bool>("incremental");
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<bool>("readAtOpening");
    QTest::addColumn<int>("fanout"); // 0: every page under the root
    for (const int fanout : {0, 4}) {
        for (const bool opening : {false, true}) {
            for (const bool incremental : {false, true}) {
                for (const char* spoil : {"none", "object header", "pages swapped", "a count"})
                    QTest::addRow("%s%s, %s%s", fanout ? "nested, " : "",
                                  incremental ? "incremental" : "full", spoil,
                                  opening ? ", pages read at opening" : "")
                        << incremental << QString::fromLatin1(spoil) << opening << fanout;
            }
        }
    }
}

// 150 pages: the check hashes 64 of them (indices 0, 2, 4, 7, ...); pages 1 and 3 are not among
// them, so only the table and the tree's order can see what is done to them. Read at opening
// as the host reads them, the pages stay unloaded, and the check takes them as pages without
// parsing them again.
void TestPdfWriter::checkOfTheNumberedFileRefusesWhatTheSampleMisses()
{
    QFETCH(bool, incremental);
    QFETCH(QString, spoil);
    QFETCH(bool, readAtOpening);
    QFETCH(int, fanout);
    const int count = 150;
    const QString source = m_dir.filePath(QStringLiteral("many.pdf"));
    QVERIFY(fanout ? KPdfFixtures::writeNestedPdf(source, count, fanout, QSizeF(300, 400))
                   : KPdfFixtures::writeNumberedPdf(source, count, QSizeF(300, 400)));
    std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(readAll(source));
    KPdfPageList pages;
    if (readAtOpening) {
        std::vector<int> objects;
        std::vector<QSizeF> sizes;
        std::vector<int> generations;
        QCOMPARE(doc->allPageBounds(nullptr, &objects, &sizes, &generations).size(), count);
        QVERIFY(!doc->scannedParents().empty());
        pages = KFzPageTree::list(*doc, objects, sizes, generations);
    } else {
        pages = KFzPageTree::flatten(*doc);
    }
    pages.reverse(0, pages.size() - 1, pages.size() / 2, KPdfPageList::Units());
    KFzPageTree::write(*doc, pages);
    // From the list: asking the tree would load every page.
    std::vector<int> nums;
    for (const KPdfPageList::Entry& e : pages.entries())
        nums.push_back(e.num);
    QCOMPARE(int(nums.size()), count);
    if (spoil == QLatin1String("object header")) {
        g_brokenHeader = QByteArray::number(nums[1]) + " 0 obj";
    } else if (spoil == QLatin1String("a count")) {
        g_brokenCount = "/Count ";
    } else if (spoil == QLatin1String("pages swapped")) {
        g_swapFirst = reference(nums[1]);
        g_swapSecond = reference(nums[3]);
        QCOMPARE(g_swapFirst.size(), g_swapSecond.size());
    }
    const QString target = m_dir.filePath(QStringLiteral("target.pdf"));
    const QByteArray before("not replaced");
    QVERIFY(writeFile(target, before));
    KFzDocument::setWrittenFileHook(spoilNumberedFile);
    KFzWriter writer(*doc);
    writer.setOutputFile(target);
    writer.setIncremental(incremental);
    writer.setCheckedPages(count);
    QString why;
    const bool written = writer.write(&why);
    KFzDocument::setWrittenFileHook(nullptr);
    if (spoil != QLatin1String("none")) {
        QVERIFY2(!written, "a spoiled file replaced the target");
        QVERIFY(!why.isEmpty());
        QCOMPARE(readAll(target), before);
        return;
    }
    QVERIFY2(written, qPrintable(why));
    QCOMPARE(pdftest::qpdfCheck(target), 0);
    QStringList expected;
    for (int i = count; i >= 1; --i)
        expected << QString::number(i);
    QCOMPARE(pdftest::pageLabels(target, count), expected.join(QLatin1Char(' ')));
}

void TestPdfWriter::copyKeepsWhatOnlyObjectStreamsReachAndDropsTheRest_data()
{
    QTest::addColumn<bool>("deleteAPage");
    QTest::addColumn<int>("pageCount");
    QTest::addRow("reversed") << false << 5;
    QTest::addRow("a page deleted") << true << 5;
    // Eleven object streams: their references are read on several threads before the copy.
    QTest::addRow("1,000 pages reversed") << false << 1000;
    QTest::addRow("1,000 pages, a page deleted") << true << 1000;
}

// Pages in object streams: their fonts and content are reached only through objects inside
// the streams, whose references the copy reads from the streams' data. A deleted page's
// content is reached by nothing and must be gone, and its object stream written anew.
void TestPdfWriter::copyKeepsWhatOnlyObjectStreamsReachAndDropsTheRest()
{
    QFETCH(bool, deleteAPage);
    QFETCH(int, pageCount);
    QString source = m_source;
    if (pageCount != 5) {
        source = m_dir.filePath(QStringLiteral("many.pdf"));
        QString error;
        QVERIFY2(KPdfFixtures::writeNumberedPdf(source, pageCount, QSizeF(300, 400), &error),
                 qPrintable(error));
    }
    const QString packed = m_dir.filePath(QStringLiteral("packed.pdf"));
    int code = -1;
    pdftest::runTool(QStringLiteral("qpdf"),
                     {QStringLiteral("--object-streams=generate"), source, packed}, &code);
    QCOMPARE(code, 0);
    QVERIFY(readAll(packed).contains("/ObjStm"));
    std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(readAll(packed));
    KPdfPageList pages = KFzPageTree::flatten(*doc);
    pages.reverse(0, pages.size() - 1, pages.size() / 2, KPdfPageList::Units());
    if (deleteAPage)
        pages.remove(std::vector<int>{2}, KPdfPageList::Units());
    KFzPageTree::write(*doc, pages);
    const int count = deleteAPage ? pageCount - 1 : pageCount;
    const QString out = m_dir.filePath(QStringLiteral("out.pdf"));
    KFzWriter writer(*doc);
    writer.setOutputFile(out);
    writer.setIncremental(false);
    writer.setCompact(true);
    writer.setCheckedPages(count);
    QString why;
    QVERIFY2(writer.write(&why), qPrintable(why));
    QCOMPARE(pdftest::qpdfCheck(out), 0);
    if (pageCount == 5)
        QCOMPARE(pdftest::pageLabels(out, count),
                 deleteAPage ? QStringLiteral("5 4 2 1") : QStringLiteral("5 4 3 2 1"));
    // Every page's decoded content as in the source, in the new order.
    const QList<QByteArray> contents = pdftest::pageContents(packed);
    QCOMPARE(contents.size(), pageCount);
    const int deleted = pageCount - 3; // the third page of the reversed list
    QList<QByteArray> wanted;
    for (int i = pageCount - 1; i >= 0; --i) {
        if (!deleteAPage || i != deleted)
            wanted << contents[i];
    }
    QCOMPARE(pdftest::pageContents(out), wanted);
    const QByteArray written = readAll(out);
    QVERIFY(written.contains("/ObjStm"));
    QVERIFY(written.size() <= readAll(packed).size() * 11 / 10);
    // The deleted page's content stream is in no object of the file (qpdf lists what is left).
    if (deleteAPage) {
        const QByteArray all =
            pdftest::runTool(QStringLiteral("qpdf"),
                             {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"),
                              out, QStringLiteral("-")});
        QVERIFY(!all.contains("(Page " + QByteArray::number(deleted + 1) + ")"));
        QVERIFY(all.contains("(Page " + QByteArray::number(deleted + 2) + ")"));
    }
}

void TestPdfWriter::savesKeepFormsOutlinesAndLinksInEveryLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("incremental");
    for (const char* layout : {"plain", "object streams", "linearized"}) {
        QTest::addRow("%s, full", layout) << QString::fromLatin1(layout) << false;
        QTest::addRow("%s, incremental", layout) << QString::fromLatin1(layout) << true;
    }
}

// The pages reversed and saved: the field, the link and the outline entries still lead to the
// pages they led to, now at other places (qpdf's reading of the file).
void TestPdfWriter::savesKeepFormsOutlinesAndLinksInEveryLayout()
{
    QFETCH(QString, layout);
    QFETCH(bool, incremental);
    const QString plain = m_dir.filePath(QStringLiteral("forms.pdf"));
    QVERIFY(writeFile(plain, formsOutlinesAndLinks()));
    QCOMPARE(pdftest::qpdfCheck(plain), 0);
    QString input = plain;
    if (layout != QLatin1String("plain")) {
        input = m_dir.filePath(QStringLiteral("layout.pdf"));
        int code = -1;
        pdftest::runTool(QStringLiteral("qpdf"),
                         {layout == QLatin1String("linearized")
                              ? QStringLiteral("--linearize")
                              : QStringLiteral("--object-streams=generate"),
                          plain, input},
                         &code);
        QCOMPARE(code, 0);
    }
    std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(readAll(input));
    KPdfPageList pages = KFzPageTree::list(*doc);
    pages.reverse(0, pages.size() - 1, pages.size() / 2, KPdfPageList::Units());
    KFzPageTree::write(*doc, pages);
    const QString out = m_dir.filePath(QStringLiteral("out.pdf"));
    KFzWriter writer(*doc);
    writer.setOutputFile(out);
    writer.setIncremental(incremental);
    writer.setCompact(true);
    writer.setCheckedPages(3);
    QString why;
    QVERIFY2(writer.write(&why), qPrintable(why));
    QCOMPARE(pdftest::qpdfCheck(out), 0);
    // pdftotext shows the field's value on the page of its widget.
    QCOMPARE(pdftest::pageLabels(out, 3), QStringLiteral("3 2 Page 1 Ada"));

    int code = -1;
    const QJsonObject json =
        QJsonDocument::fromJson(
            pdftest::runTool(QStringLiteral("qpdf"),
                             {QStringLiteral("--json"), QStringLiteral("--json-key=pages"),
                              QStringLiteral("--json-key=outlines"),
                              QStringLiteral("--json-key=acroform"),
                              QStringLiteral("--json-key=qpdf"), out},
                             &code))
            .object();
    QCOMPARE(code, 0);
    QStringList outline;
    for (const QJsonValue& entry : json.value(QStringLiteral("outlines")).toArray())
        outline << entry[QStringLiteral("title")].toString() + QLatin1Char('>') +
                       QString::number(entry[QStringLiteral("destpageposfrom1")].toInt());
    QCOMPARE(outline.join(QLatin1Char(' ')), QStringLiteral("One>3 Two>2 Three>1"));
    const QJsonArray fields = json[QStringLiteral("acroform")][QStringLiteral("fields")].toArray();
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields[0][QStringLiteral("fullname")].toString(), QStringLiteral("name"));
    QCOMPARE(fields[0][QStringLiteral("value")].toString(), QStringLiteral("u:Ada"));
    QCOMPARE(fields[0][QStringLiteral("pageposfrom1")].toInt(), 3);
    // The link sits on the middle page and leads to the first one (once "Page 3").
    const QJsonArray pageList = json[QStringLiteral("pages")].toArray();
    QCOMPARE(pageList.size(), 3);
    const QJsonObject objects = json[QStringLiteral("qpdf")].toArray()[1].toObject();
    const auto object = [&objects](const QString& ref) {
        return objects[QStringLiteral("obj:") + ref][QStringLiteral("value")].toObject();
    };
    const QJsonArray annots =
        object(pageList[1][QStringLiteral("object")].toString())[QStringLiteral("/Annots")]
            .toArray();
    QCOMPARE(annots.size(), 1);
    const QJsonObject link = object(annots[0].toString());
    QCOMPARE(link[QStringLiteral("/Subtype")].toString(), QStringLiteral("/Link"));
    QCOMPARE(link[QStringLiteral("/Dest")].toArray()[0].toString(),
             pageList[0][QStringLiteral("object")].toString());
}

void TestPdfWriter::changedObjectsReadBackAsTheyWere_data()
{
    QTest::addColumn<QByteArray>("probe");
    QTest::addRow("names with delimiters, spaces and UTF-8")
        << QByteArray("[/A#20B#23C#2FD#28 /Caf#C3#A9 /#5Bx#5D /plain]");
    QTest::addRow("literal strings with escapes")
        << QByteArray("[(a \\(b\\) c\\\\ d\\r\\n\\t end) (open \\( only) ()]");
    QTest::addRow("binary string") << QByteArray("<00FF10E97F>");
    QTest::addRow("reals") << QByteArray("[0.1 -3.25 0.000015 123456.5 612.0 -0.5]");
    // MuPDF 1.21 reads integers beyond 32 bits wrapped: not a printing matter.
    QTest::addRow("integers") << QByteArray("[2147483647 -2147483647 0 -1 7]");
    QTest::addRow("nesting, booleans and null")
        << QByteArray("<</A[1[2[3<</B null/C true/D false>>]]]/E()/F[]/G<<>>>>");
    QTest::addRow("references") << QByteArray("[5 0 R<</Page 4 0 R>>]");
}

// A page command changes page dictionaries (here the rotation), and the copying writer prints
// them anew: every kind of value must read back as it was, by another reader (qpdf).
void TestPdfWriter::changedObjectsReadBackAsTheyWere()
{
    QFETCH(QByteArray, probe);
    const QString input = m_dir.filePath(QStringLiteral("probe.pdf"));
    QVERIFY(writeFile(input, probedPages(probe)));
    QCOMPARE(pdftest::qpdfCheck(input), 0);
    const QJsonValue before = probeOf(input);
    QVERIFY(!before.isUndefined());
    std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(readAll(input));
    KFzPageArrange::OwnRotation turned;
    turned.present = true;
    turned.value = 90;
    KFzPageArrange::setRotation(*doc, 3, turned);
    const QString out = m_dir.filePath(QStringLiteral("out.pdf"));
    KFzWriter writer(*doc);
    writer.setOutputFile(out);
    writer.setIncremental(false);
    writer.setCompact(true);
    writer.setCheckedPages(2);
    QString why;
    QVERIFY2(writer.write(&why), qPrintable(why));
    QCOMPARE(pdftest::qpdfCheck(out), 0);
    QVERIFY(readAll(out).contains("/Rotate 90"));
    const QJsonValue after = probeOf(out);
    QVERIFY2(after == before,
             qPrintable(QString::fromUtf8(
                 QJsonDocument(QJsonArray{before, after}).toJson(QJsonDocument::Compact))));
}

QTEST_GUILESS_MAIN(TestPdfWriter)
#include "tst_pdfwriter.moc"
