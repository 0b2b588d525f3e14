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

QTEST_GUILESS_MAIN(TestPdfWriter)
#include "tst_pdfwriter.moc"
