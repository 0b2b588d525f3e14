// SPDX-License-Identifier: AGPL-3.0-or-later
// The document's state snapshot: what the thumbnail workers and blank-page detection read, from
// memory, for plain and encrypted files.

#include "foliotest.h"

#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfpagerenderer.h"
#include "pdftestsupport.h"

#include <QFile>
#include <QTemporaryDir>

using pdftest::Callback;

// Checks that a document's in-memory snapshot draws the same pages as its file, stays one shared
// object until the pages change, and is what blank-page detection works with. One setup step
// writes a four-page PDF and, where qpdf is installed, an encrypted copy, and the data-driven
// tests run once for each. They open the file, take a snapshot, reverse or undo in memory, and
// compare images or page indices. The files are never saved over, so the tests can share them in
// any order.
class TestPdfStateSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void drawsTheCurrentStateFromMemory_data();
    void drawsTheCurrentStateFromMemory();
    void detectsBlankPagesFromTheSnapshot_data();
    void detectsBlankPagesFromTheSnapshot();
    void rendererRefusesNoSnapshot();

private:
    void addFiles();
    // Page `page` of `path` as the file itself draws.
    QImage reference(const QString& path, const QByteArray& password, int page);

    QTemporaryDir m_dir;
    QString m_plain;
    QString m_encrypted;
};

namespace {

// Reference and snapshot images are drawn at this same size, as they are compared pixel for pixel.
constexpr int kSide = 120;

QImage draw(const KPdfStateSnapshotPtr& state, int page)
{
    KPdfPageRenderer renderer(state);
    // A refused snapshot gives a null image, which cannot equal a reference already checked to be
    // non-null.
    if (!renderer.isValid())
        return QImage();
    return renderer.render(page, kSide).toQImage();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestPdfStateSnapshot::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Three titled pages and a blank last one: a reversal moves the blank page to the front.
    QVector<KPdfFixtures::Page> pages(4);
    pages[0].title = QStringLiteral("A");
    pages[1].title = QStringLiteral("B");
    pages[2].title = QStringLiteral("C");
    m_plain = m_dir.filePath(QStringLiteral("plain.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writePdf(m_plain, pages, QByteArray(), &error), qPrintable(error));
    if (pdftest::hasTool("qpdf")) {
        m_encrypted = m_dir.filePath(QStringLiteral("encrypted.pdf"));
        // Starts as a failure, so a run that leaves it unset cannot pass for success.
        int code = -1;
        // "secret" is the password that opens the file, "owner" the one for its permissions; the
        // bare "--" ends the encryption options.
        pdftest::runTool(QStringLiteral("qpdf"),
                         {QStringLiteral("--encrypt"), QStringLiteral("secret"),
                          QStringLiteral("owner"), QStringLiteral("256"), QStringLiteral("--"),
                          m_plain, m_encrypted},
                         &code);
        QCOMPARE(code, 0);
    }
}

void TestPdfStateSnapshot::addFiles()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("password");
    // The names must match those written in initTestCase: a row whose file is absent is skipped,
    // not failed.
    QTest::addRow("plain") << "plain.pdf" << QByteArray();
    QTest::addRow("open password") << "encrypted.pdf" << QByteArray("secret");
}

QImage TestPdfStateSnapshot::reference(const QString& path, const QByteArray& password, int page)
{
    // Opens the path directly, without the host document or a snapshot, so the expected image does
    // not depend on what is tested.
    KPdfPageRenderer renderer(path, password);
    return renderer.render(page, kSide).toQImage();
}

void TestPdfStateSnapshot::drawsTheCurrentStateFromMemory_data()
{
    addFiles();
}

void TestPdfStateSnapshot::drawsTheCurrentStateFromMemory()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, password);
    const QString path = m_dir.filePath(name);
    if (!QFile::exists(path))
        QSKIP("needs qpdf to encrypt the file");
    const QImage first = reference(path, password, 0);
    const QImage last = reference(path, password, 3);
    QVERIFY(!first.isNull() && !last.isNull());
    // Page 0 shows a title and page 3 is blank. If both drew alike, the checks after the reversal
    // would prove nothing.
    QVERIFY(first != last);

    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, password, &error);
    QVERIFY2(doc, qPrintable(error));

    // Unchanged: the file's own bytes, made once.
    bool busy = true;
    // busy goes in as true, so finding it false shows that the call set it.
    const KPdfStateSnapshotPtr opened = doc->stateSnapshot(&busy);
    QVERIFY(opened);
    QVERIFY(!busy);
    QCOMPARE(opened->bytes, readAll(path));
    QCOMPARE(opened->password, password);
    // Compares addresses: an equal copy would not do.
    QCOMPARE(doc->stateSnapshot().get(), opened.get());
    QCOMPARE(draw(opened, 0), first);

    // Each change makes a new one, shared until the next.
    Callback callback;
    // Pages 0 to 3 in two swaps, 0 with 3 and 1 with 2, so the blank page comes first.
    QCOMPARE(doc->ReversePages(0, 3, 2, &callback), S_OK);
    const KPdfStateSnapshotPtr reversed = doc->stateSnapshot();
    QVERIFY(reversed);
    QVERIFY(reversed != opened);
    QCOMPARE(doc->stateSnapshot().get(), reversed.get());
    QCOMPARE(reversed->password, password);
    QCOMPARE(int(reversed->pageObjects.size()), 4);
    QCOMPARE(draw(reversed, 0), last);
    QCOMPARE(draw(reversed, 3), first);

    QVERIFY(doc->undo(&error));
    const KPdfStateSnapshotPtr undone = doc->stateSnapshot();
    // Undo brings back the old page order but not the old snapshot object.
    QVERIFY(undone && undone != reversed);
    QCOMPARE(draw(undone, 0), first);
    // A worker still holding the older state keeps drawing it.
    QCOMPARE(draw(reversed, 0), last);

    if (!password.isEmpty()) {
        // The bytes keep the file's encryption: without the password nothing is drawn.
        auto locked = std::make_shared<KPdfStateSnapshot>(*reversed);
        locked->password.clear();
        KPdfPageRenderer renderer(locked);
        QVERIFY(!renderer.isValid());
        QVERIFY(!renderer.errorString().isEmpty());
    }
}

void TestPdfStateSnapshot::detectsBlankPagesFromTheSnapshot_data()
{
    addFiles();
}

void TestPdfStateSnapshot::detectsBlankPagesFromTheSnapshot()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, password);
    const QString path = m_dir.filePath(name);
    if (!QFile::exists(path))
        QSKIP("needs qpdf to encrypt the file");
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, password, &error);
    QVERIFY2(doc, qPrintable(error));
    Callback callback;
    QVector<int> blank;
    QCOMPARE(doc->DetectEmptyPages(&blank, &callback), HRESULT(0));
    // Indices count from zero: 3 is the fourth page.
    QCOMPARE(blank, QVector<int>{3});

    QCOMPARE(doc->ReversePages(0, 3, 2, &callback), S_OK);
    // The thumbnails' snapshot is the one detection reads: it is not written a second time.
    const KPdfStateSnapshotPtr drawn = doc->stateSnapshot();
    QVERIFY(drawn);
    QCOMPARE(doc->DetectEmptyPages(&blank, &callback), HRESULT(0));
    // The same vector is passed again, so the earlier 3 must be replaced, not added to.
    QCOMPARE(blank, QVector<int>{0});
    QCOMPARE(doc->stateSnapshot().get(), drawn.get());
}

void TestPdfStateSnapshot::rendererRefusesNoSnapshot()
{
    // Braces are needed here: with parentheses, C++ would read the line as a function declaration.
    KPdfPageRenderer none{KPdfStateSnapshotPtr()};
    QVERIFY(!none.isValid());
    QCOMPARE(none.errorString(), QStringLiteral("no document to draw"));
    QVERIFY(none.render(0, 100).isNull());
    // This pointer is not null, so the refusal must come from the snapshot holding no document.
    KPdfPageRenderer empty(std::make_shared<KPdfStateSnapshot>());
    QVERIFY(!empty.isValid());
}

FOLIO_TEST_MAIN(TestPdfStateSnapshot)
#include "tst_pdfstatesnapshot.moc"
