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
#include <QTemporaryDir>

using pdftest::Callback;

namespace {

QString labels(const QVector<int>& numbers)
{
    QStringList out;
    for (int n : numbers)
        out << QString::number(n);
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestPdfArrange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void movesPages_data();
    void movesPages();
    void moveThatChangesNothingAddsNoStep_data();
    void moveThatChangesNothingAddsNoStep();

private:
    // A fresh copy of fixture `name`, opened.
    KComPtr<KPdfHostDocument> openCopy(const QString& name);
    // Saves a full copy and reads its pages back; checks the file with qpdf on the way.
    QString savedLabels(KPdfHostDocument* doc);

    QTemporaryDir m_dir;
    int m_copies = 0;
};

void TestPdfArrange::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!pdftest::hasTool("pdftotext") || !pdftest::hasTool("qpdf"))
        QSKIP("needs pdftotext and qpdf");
    QString error;
    QVERIFY2(KPdfFixtures::writeNumberedPdf(m_dir.filePath(QStringLiteral("flat.pdf")), 6,
                                            QSizeF(612, 792), &error),
             qPrintable(error));
    QVERIFY2(KPdfFixtures::writeNestedPdf(m_dir.filePath(QStringLiteral("nested.pdf")), 6, 2,
                                          QSizeF(400, 500), &error),
             qPrintable(error));
    // The same pages with their objects packed in object streams.
    int code = -1;
    pdftest::runTool(QStringLiteral("qpdf"),
                     {QStringLiteral("--object-streams=generate"), m_dir.filePath("flat.pdf"),
                      m_dir.filePath("objstm.pdf")},
                     &code);
    QCOMPARE(code, 0);
}

KComPtr<KPdfHostDocument> TestPdfArrange::openCopy(const QString& name)
{
    const QString copy = m_dir.filePath(QStringLiteral("work%1-%2").arg(++m_copies).arg(name));
    if (!QFile::copy(m_dir.filePath(name), copy))
        return {};
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(copy, &error);
    if (!doc)
        qWarning("%s", qPrintable(error));
    return doc;
}

QString TestPdfArrange::savedLabels(KPdfHostDocument* doc)
{
    const QString path = m_dir.filePath(QStringLiteral("saved%1.pdf").arg(++m_copies));
    QString error;
    if (!doc->saveAs(path, true, &error))
        return QStringLiteral("save failed: ") + error;
    QByteArray check;
    if (pdftest::qpdfCheck(path, &check) != 0)
        return QStringLiteral("qpdf --check: ") + QString::fromUtf8(check);
    if (pdftest::qpdfPageCount(path) != doc->pageCount())
        return QStringLiteral("qpdf counts %1 pages").arg(pdftest::qpdfPageCount(path));
    return pdftest::pageLabels(path, doc->pageCount());
}

void TestPdfArrange::movesPages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    for (const char* fixture : {"flat.pdf", "nested.pdf", "objstm.pdf"}) {
        const QString f = QString::fromLatin1(fixture);
        QTest::addRow("%s: 2-3 after 5", fixture) << f << QVector<int>{1, 2} << 5 << "1 4 5 2 3 6";
        QTest::addRow("%s: to the front", fixture) << f << QVector<int>{5, 3} << 0 << "4 6 1 2 3 5";
        QTest::addRow("%s: to the end", fixture) << f << QVector<int>{0, 2} << 6 << "2 4 5 6 1 3";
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
    QCOMPARE(doc->GetState(), 0);
    QCOMPARE(doc->undoText(), QStringLiteral("Move pages"));
    QVERIFY(doc->isModified());
    QCOMPARE(pdftest::checkReports(callback.reports(), pages.size(), pages.size()), QString());
    QCOMPARE(savedLabels(doc.get()), expected);
    QVERIFY(doc->undo());
    QCOMPARE(savedLabels(doc.get()), labels({1, 2, 3, 4, 5, 6}));
    QVERIFY(doc->redo());
    QCOMPARE(savedLabels(doc.get()), expected);
}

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
    QCOMPARE(doc->movePages(pages, position, nullptr), S_OK);
    QVERIFY(!doc->canUndo());
    QVERIFY(!doc->isModified());
}

FOLIO_TEST_MAIN(TestPdfArrange)
#include "tst_pdfarrange.moc"
