// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine's one writer: every destination with every layout, the check of a written file
// before it replaces anything, and what it refuses.

#include "foliotest.h"

#include "kfzdocument.h"
#include "kfzpagetree.h"
#include "kfzwriter.h"
#include "kpdffixtures.h"
#include "pdftestsupport.h"

#include <QDir>
#include <QFile>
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
QByteArray g_brokenHeader; // "N 0 obj" whose "obj" is spoiled
QByteArray g_swapFirst;    // " A 0 R" and " B 0 R": swapped where they last appear (an
QByteArray g_swapSecond;   // update's /Kids come after the original's)

// A writer that lost an object's place in the file, or put two pages in each other's place,
// on pages a sample of page hashes does not look at.
void spoilNumberedFile(const QString& path)
{
    QByteArray bytes = readAll(path);
    if (!g_brokenHeader.isEmpty()) {
        const int at = bytes.indexOf("\n" + g_brokenHeader);
        if (at >= 0)
            bytes[at + g_brokenHeader.size()] = 'x';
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
    void copyKeepsWhatOnlyObjectStreamsReachAndDropsTheRest();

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
    for (const bool incremental : {false, true}) {
        for (const char* spoil : {"none", "object header", "pages swapped"})
            QTest::addRow("%s, %s", incremental ? "incremental" : "full", spoil)
                << incremental << QString::fromLatin1(spoil);
    }
}

// 150 pages: the check hashes 64 of them (indices 0, 2, 4, 7, ...); pages 1 and 3 are not among
// them, so only the table and the tree's order can see what is done to them.
void TestPdfWriter::checkOfTheNumberedFileRefusesWhatTheSampleMisses()
{
    QFETCH(bool, incremental);
    QFETCH(QString, spoil);
    const int count = 150;
    const QString source = m_dir.filePath(QStringLiteral("many.pdf"));
    QVERIFY(KPdfFixtures::writeNumberedPdf(source, count, QSizeF(300, 400)));
    std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(readAll(source));
    KPdfPageList pages = KFzPageTree::flatten(*doc);
    pages.reverse(0, pages.size() - 1, pages.size() / 2, KPdfPageList::Units());
    KFzPageTree::write(*doc, pages);
    const std::vector<int> nums = KFzPageTree::pageObjectNumbers(*doc);
    QCOMPARE(int(nums.size()), count);
    if (spoil == QLatin1String("object header")) {
        g_brokenHeader = QByteArray::number(nums[1]) + " 0 obj";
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
    QTest::addRow("reversed") << false;
    QTest::addRow("a page deleted") << true;
}

// Pages in object streams: their fonts and content are reached only through objects inside
// the streams, whose references the copy reads from the streams' data. A deleted page's
// content is reached by nothing and must be gone, and its object stream written anew.
void TestPdfWriter::copyKeepsWhatOnlyObjectStreamsReachAndDropsTheRest()
{
    QFETCH(bool, deleteAPage);
    const QString packed = m_dir.filePath(QStringLiteral("packed.pdf"));
    int code = -1;
    pdftest::runTool(QStringLiteral("qpdf"),
                     {QStringLiteral("--object-streams=generate"), m_source, packed}, &code);
    QCOMPARE(code, 0);
    QVERIFY(readAll(packed).contains("/ObjStm"));
    std::unique_ptr<KFzDocument> doc = KFzDocument::openMemory(readAll(packed));
    KPdfPageList pages = KFzPageTree::flatten(*doc);
    pages.reverse(0, pages.size() - 1, pages.size() / 2, KPdfPageList::Units());
    if (deleteAPage)
        pages.remove(std::vector<int>{2}, KPdfPageList::Units()); // "Page 3"
    KFzPageTree::write(*doc, pages);
    const int count = deleteAPage ? 4 : 5;
    const QString out = m_dir.filePath(QStringLiteral("out.pdf"));
    KFzWriter writer(*doc);
    writer.setOutputFile(out);
    writer.setIncremental(false);
    writer.setCompact(true);
    writer.setCheckedPages(count);
    QString why;
    QVERIFY2(writer.write(&why), qPrintable(why));
    QCOMPARE(pdftest::qpdfCheck(out), 0);
    QCOMPARE(pdftest::pageLabels(out, count),
             deleteAPage ? QStringLiteral("5 4 2 1") : QStringLiteral("5 4 3 2 1"));
    // Every page's decoded content as in the source, in the new order.
    const QList<QByteArray> source = pdftest::pageContents(packed);
    QCOMPARE(source.size(), 5);
    QList<QByteArray> wanted;
    for (int i = 4; i >= 0; --i) {
        if (!deleteAPage || i != 2)
            wanted << source[i];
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
        QVERIFY(!all.contains("(Page 3)"));
        QVERIFY(all.contains("(Page 4)"));
    }
}

QTEST_GUILESS_MAIN(TestPdfWriter)
#include "tst_pdfwriter.moc"
