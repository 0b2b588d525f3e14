// Blank-page detection on a labelled set of pages: what must count as blank (nothing, white
// paint, faint specks, marks in the margin, hidden annotations) and what must not (text, a page
// number, a thin line, a small dark dot, an image, a visible annotation).

#include "foliotest.h"

#include "kpdfblankdetector.h"
#include "kpdfdocumentnotifier.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfpagesoperaparam.h"
#include "ksettings.h"
#include "pdftestsupport.h"

#include <QFile>
#include <QSignalSpy>

using pdftest::Callback;

namespace {

struct Labelled
{
    const char* label;
    bool blank;
    QByteArray marks;
    QString title;
    KPdfFixtures::Page::Annotation annotation = KPdfFixtures::Page::Annotation::None;
};

QVector<Labelled> labelledPages()
{
    using A = KPdfFixtures::Page::Annotation;
    const QByteArray image = QByteArray("q 40 0 0 40 280 400 cm BI /W 2 /H 2 /CS /G /BPC 8 ID ") +
                             QByteArray("\x00\x40\x80\x20", 4) + " EI Q";
    return {
        {"nothing", true, {}, {}},
        {"text", false, {}, QStringLiteral("Page 2")},
        {"white rectangle", true, "1 g 50 50 495 742 re f", {}},
        {"white text", true, "1 g BT /F1 36 Tf 100 400 Td (Invisible) Tj ET", {}},
        {"faint speck", true, "0.95 g 300 420 3 3 re f", {}},
        {"faint patch", true, "0.93 g 200 300 150 150 re f", {}},
        {"mark in the margin", true, "0 g 5 5 8 8 re f", {}},
        {"page number", false, "0 g BT /F1 10 Tf 292 30 Td (8) Tj ET", {}},
        {"thin line", false, "0 G 0.5 w 100 421 m 495 421 l S", {}},
        {"dark dot", false, "0 g 297 420 2 2 re f", {}},
        {"visible annotation", false, {}, {}, A::Visible},
        {"hidden annotation", true, {}, {}, A::Hidden},
        {"image", false, image, {}},
        {"grey scribble", false, "0.5 G 2 w 100 100 m 400 600 l S", {}},
    };
}

void setSetting(const QString& key, const QVariant& value)
{
    KSettings settings;
    settings.setValue(QStringLiteral("BlankPages/") + key, value);
    settings.sync();
}

} // namespace

class TestPdfBlankDetection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void findsExactlyTheBlankPages_data();
    void findsExactlyTheBlankPages();
    void reportsProgressInPercent();
    void examinesTheCurrentPagesNotTheFile();
    void cancelMakesDetectionReturnEarly();
    void settingsChangeTheVerdict();
    void readsSettingsWithDefaults();

private:
    QTemporaryDir m_dir;
    QString m_labelled;
    QVector<int> m_expected;
};

void TestPdfBlankDetection::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVector<KPdfFixtures::Page> pages;
    const QVector<Labelled> labelled = labelledPages();
    for (int i = 0; i < labelled.size(); ++i) {
        KPdfFixtures::Page p;
        p.title = labelled[i].title;
        p.marks = labelled[i].marks;
        p.annotation = labelled[i].annotation;
        pages << p;
        if (labelled[i].blank)
            m_expected << i;
    }
    m_labelled = m_dir.filePath(QStringLiteral("labelled.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writePdf(m_labelled, pages, {}, &error), qPrintable(error));
}

void TestPdfBlankDetection::cleanup()
{
    KSettings settings;
    settings.remove(QStringLiteral("BlankPages"));
    settings.sync();
}

void TestPdfBlankDetection::findsExactlyTheBlankPages_data()
{
    QTest::addColumn<int>("threads");
    QTest::addRow("one thread") << 1;
    QTest::addRow("two threads") << 2;
    QTest::addRow("every processor") << 0;
}

void TestPdfBlankDetection::findsExactlyTheBlankPages()
{
    QFETCH(int, threads);
    setSetting(QStringLiteral("threads"), threads);
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(m_labelled, &error);
    QVERIFY2(doc, qPrintable(error));
    QSignalSpy finished(doc->notifier(), &KPdfDocumentNotifier::blankDetectionFinished);
    Callback callback;
    QVector<int> blank{99};
    QCOMPARE(doc->DetectEmptyPages(&blank, &callback), HRESULT(0));
    const QVector<double> scores = doc->blankPageScores();
    const QVector<Labelled> labelled = labelledPages();
    QCOMPARE(scores.size(), labelled.size());
    if (threads == 0)
        for (int i = 0; i < labelled.size(); ++i)
            qInfo("%-20s ink %.1f ppm", labelled[i].label, scores[i]);
    for (int i = 0; i < labelled.size(); ++i)
        QVERIFY2(blank.contains(i) == labelled[i].blank,
                 qPrintable(QStringLiteral("%1: score %2").arg(labelled[i].label).arg(scores[i])));
    QCOMPARE(blank, m_expected);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(doc->GetState(), 0);
}

void TestPdfBlankDetection::reportsProgressInPercent()
{
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(m_labelled, &error);
    QVERIFY2(doc, qPrintable(error));
    Callback callback;
    QVector<int> blank;
    QCOMPARE(doc->DetectEmptyPages(&blank, &callback), HRESULT(0));
    const std::vector<std::pair<int, int>> reports = callback.reports();
    QVERIFY(!reports.empty());
    int last = -1;
    for (const auto& r : reports) {
        QCOMPARE(r.second, 100);
        QVERIFY(r.first > last && r.first <= 100);
        last = r.first;
    }
    QCOMPARE(last, 100);
}

void TestPdfBlankDetection::examinesTheCurrentPagesNotTheFile()
{
    const QString path = m_dir.filePath(QStringLiteral("five.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writeNumberedPdf(path, 5, QSizeF(612, 792), &error), qPrintable(error));
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    KPdfInsertPagesRequest insert;
    insert.count = 2;
    insert.param.kind = KPdfOperaBlankPages;
    insert.param.range.isList = true;
    insert.param.range.pages = {0, 3};
    insert.setSizePoints(300, 300);
    Callback callback;
    QCOMPARE(doc->InsertBlankPages(&insert, &callback), S_OK);
    QVector<int> blank;
    QCOMPARE(doc->DetectEmptyPages(&blank, &callback), HRESULT(0));
    QCOMPARE(blank, (QVector<int>{1, 2, 6, 7}));
    // Deleting what was found leaves the numbered pages.
    KPdfPagesOperaParam del;
    del.kind = KPdfOperaDeleteBlankPages;
    del.range.pages.assign(blank.begin(), blank.end());
    QCOMPARE(doc->DeletePages(&del, &callback), S_OK);
    QCOMPARE(doc->GetPageCount(), 5);
    QCOMPARE(doc->DetectEmptyPages(&blank, &callback), HRESULT(0));
    QVERIFY(blank.isEmpty());
}

void TestPdfBlankDetection::cancelMakesDetectionReturnEarly()
{
    setSetting(QStringLiteral("threads"), 1);
    const QString path = m_dir.filePath(QStringLiteral("many.pdf"));
    QString error;
    QVERIFY2(KPdfFixtures::writeNumberedPdf(path, 2000, QSizeF(612, 792), &error),
             qPrintable(error));
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(path, &error);
    QVERIFY2(doc, qPrintable(error));
    // Cancels at the first report, as the host's progress dialog would.
    class Canceller final : public IKPagesOperaCallback
    {
    public:
        explicit Canceller(KPdfHostDocument* doc) : m_doc(doc) {}
        HRESULT QueryInterface(const KIID&, void**) override { return E_NOTIMPL; }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        void onProgress(int, int) override { m_doc->CancelDetectEmptyPages(); }
        bool isCanceled() override { return false; }
        void waitIfPaused() override {}
        void cancel() override {}
        void setPaused(bool) override {}

    private:
        KPdfHostDocument* m_doc;
    } canceller(doc.get());
    QVector<int> blank;
    QCOMPARE(doc->DetectEmptyPages(&blank, &canceller), E_ABORT);
    QVERIFY(doc->blankPageScores().contains(-1));
    QVERIFY(blank.isEmpty());
    QCOMPARE(doc->GetState(), 0);
    // The next detection starts afresh.
    Callback callback;
    QCOMPARE(doc->DetectEmptyPages(&blank, &callback), HRESULT(0));
    QVERIFY(!doc->blankPageScores().contains(-1));
}

void TestPdfBlankDetection::settingsChangeTheVerdict()
{
    // Everything is "blank" when any amount of ink is tolerated.
    setSetting(QStringLiteral("threshold"), 1e9);
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(m_labelled, &error);
    QVERIFY2(doc, qPrintable(error));
    Callback callback;
    QVector<int> blank;
    QCOMPARE(doc->DetectEmptyPages(&blank, &callback), HRESULT(0));
    QCOMPARE(blank.size(), labelledPages().size());
    // Without a margin the mark near the edge counts.
    setSetting(QStringLiteral("threshold"), 1.0);
    setSetting(QStringLiteral("margin"), 0);
    QCOMPARE(doc->DetectEmptyPages(&blank, &callback), HRESULT(0));
    QVERIFY(!blank.contains(6));
}

void TestPdfBlankDetection::readsSettingsWithDefaults()
{
    KPdfBlankDetector::Settings s = KPdfBlankDetector::Settings::fromSettingsStore();
    QCOMPARE(s.threshold, 1.0);
    QCOMPARE(s.marginPoints, 18.0);
    QCOMPARE(s.resolution, 50);
    QCOMPARE(s.threads, 0);
    setSetting(QStringLiteral("resolution"), 100);
    setSetting(QStringLiteral("margin"), QStringLiteral("not a number"));
    s = KPdfBlankDetector::Settings::fromSettingsStore();
    QCOMPARE(s.resolution, 100);
    QCOMPARE(s.marginPoints, 18.0);
}

FOLIO_TEST_MAIN(TestPdfBlankDetection)
#include "tst_pdfblankdetection.moc"
