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
        pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"),
                                                  QStringLiteral("--json-key=qpdf"), path});
    return json.count("\"/Type\": \"/Page\"");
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
    void historySurvivesSaving();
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
    QFile(work.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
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
    QCOMPARE(pdftest::pageLabels(m_doc->filePath(), 10),
             QStringLiteral("1 2 3 4 5 6 7 8 9 10"));
    QVERIFY(m_doc->redo());
    QVERIFY2(m_doc->save(&error), qPrintable(error));
    QCOMPARE(pdftest::pageLabels(m_doc->filePath(), 10),
             QStringLiteral("10 9 8 7 6 5 4 3 2 1"));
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
    const QString full = m_dir.filePath(QStringLiteral("work/encrypted-full.pdf"));
    QVERIFY2(doc->saveAs(full, true, &error), qPrintable(error));
    QCOMPARE(pdftest::qpdfCheck(full), 0);
    const QByteArray show = pdftest::runTool(QStringLiteral("qpdf"),
                                             {QStringLiteral("--show-encryption"), full});
    QVERIFY2(show.contains("modify document assembly: not allowed"), show.constData());
    QCOMPARE(pdftest::pageLabels(full, 10), QStringLiteral("10 9 8 7 6 5 4 3 2 1"));
}

FOLIO_TEST_MAIN(TestPdfSaving)
#include "tst_pdfsaving.moc"
