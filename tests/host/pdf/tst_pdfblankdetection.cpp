// SPDX-License-Identifier: AGPL-3.0-or-later
// Blank-page detection on a labelled set of pages: what must count as blank (nothing, white
// paint, faint specks, marks in the margin, hidden annotations) and what must not (text, a page
// number, a thin line, a small dark dot, an image, a visible annotation). The low-resolution
// first pass must never change a verdict: pages at the edge of what counts as ink are compared
// with and without it.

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
#include <QTemporaryDir>

#include <cmath>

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

// Pages near the edges of what counts as ink: faint paint on either side of the ink darkness,
// hairlines and slivers thinner than a pixel, tiny marks, small print, ink painted over, a single
// dark image sample, marks straddling the margin. Their verdicts differ with the resolution.
QVector<KPdfFixtures::Page> edgePages()
{
    QByteArray hatch = "0 G 0 w";
    for (int i = 0; i < 40; ++i)
        hatch += " 100 " + QByteArray::number(300 + i * 0.35, 'f', 2) + " m 400 " +
                 QByteArray::number(300 + i * 0.35, 'f', 2) + " l";
    hatch += " S";
    QByteArray dots = "0 g";
    for (int i = 0; i < 30; ++i)
        dots += " " + QByteArray::number(100 + i * 13) + " 500 0.4 0.4 re";
    dots += " f";
    // 64 x 64 white samples with one black one, spread over 128 x 128 points.
    QByteArray samples(64 * 64 * 2, 'f');
    samples[(20 * 64 + 37) * 2] = '0';
    samples[(20 * 64 + 37) * 2 + 1] = '0';
    const QByteArray image =
        "q 128 0 0 128 200 300 cm BI /W 64 /H 64 /CS /G /BPC 8 /F /AHx ID " + samples + "> EI Q";
    QList<QByteArray> marks = {
        "0.88 g 100 100 300 300 re f", // just lighter than ink
        "0.87 g 100 100 300 300 re f", // just darker
        "0.86 g 60 60 480 700 re f",   // a light tint over the whole page
        "0 G 0 w 100 421 m 495 421 l S",
        "0 G 0.1 w 100 421 m 495 421 l S",
        "0.6 G 0.25 w 100 100 m 480 700 l S",
        hatch,
        "0.7 G 0 w 100 300 m 400 300 l 100 300.3 m 400 300.3 l S",
        "0 g 100 400 300 0.08 re f",
        "0 g 100 400 300 0.12 re f",
        "0 g 100 400 300 0.2 re f",
        "0 g 300 400 0.1 300 re f",
        "0 g 300 400 0.4 0.4 re f",
        "0 g 300.7 400.7 0.8 0.8 re f",
        dots,
        "0 g BT /F1 2 Tf 300 400 Td (.) Tj ET",
        "0 g BT /F1 3 Tf 100 400 Td (small print) Tj ET",
        "0.75 g BT /F1 6 Tf 100 400 Td (grey small print) Tj ET",
        "0 g 100 100 300 300 re f 1 g 90 90 320 320 re f", // ink painted over
        "0 g BT /F1 40 Tf 100 400 Td (Covered) Tj ET 1 g 80 380 420 80 re f",
        "0 g 100 100 300 300 re f 1 g 101 101 298 298 re f", // a frame a fraction wide
        image,
        "0 g 10 300 8.5 40 re f", // ends half a point inside the margin
        "0 g BT /F1 10 Tf 292 12 Td (8) Tj ET",
        "0 g 560 300 0.5 0.5 re f 5 5 30 30 re f",
        // Ink the first drawing proves early, painted over later: after something elsewhere,
        // inside a clip, by an image, after being proven inside a clip; and half covered.
        "0 g 100 600 50 50 re f 1 g 300 300 10 10 re f 1 g 90 590 70 70 re f",
        "0 g 100 600 50 50 re f q 0 0 612 792 re W n 1 g 90 590 70 70 re f Q",
        "0 g 100 100 300 300 re f q 612 0 0 792 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 /F /AHx ID ff> "
        "EI Q",
        "q 50 50 500 700 re W n 0 g 100 600 50 50 re f Q 1 g 90 590 70 70 re f",
        "0 g 100 600 50 50 re f 1 g 95 625 60 30 re f",
    };
    // Ink proven early on a page whose later paint is all the drawing stops for (dark colours
    // only): painted over by a white given in RGB, in CMYK, through a colour space, by a grey
    // lighter than ink, after a string, a comment, a hex string or a marked-content dictionary
    // that holds what looks like operators; and covered by dark grey or dark blue, which keep it
    // ink, by green (dark by the plain weights, light by luminance), and by white given with no
    // space before its operator.
    const QByteArray covered = "0 g BT /F1 40 Tf 100 400 Td (Covered) Tj ET ";
    const QByteArray cover = " 80 380 420 80 re f";
    marks << covered + "1 1 1 rg" + cover << covered + "0 0 0 0 k" + cover
          << covered + "/DeviceGray cs 1 sc" + cover << covered + "0.9 g" + cover
          << "0 g BT /F1 40 Tf 100 400 Td (\\) 1 g \\() Tj ET 1 g" + cover
          << "0 g 100 600 50 50 re f % 0 g\n1 g 90 590 70 70 re f"
          << "0 g 100 600 50 50 re f BT /F1 10 Tf -500 700 Td <30206729> Tj ET 1 g 90 590 70 70 "
             "re f"
          << "/Span << /ActualText (0 g) /Alt <30> >> BDC 0 g 100 600 50 50 re f EMC 1 g 90 590 70 "
             "70 re f"
          << covered + "0.3 g" + cover << covered + "0 0 0.8 rg" + cover
          << covered + "0 1 0 rg" + cover << covered + "1g" + cover;
    // One text object of many glyphs, drawn in pieces until the page is settled: all of it
    // painted over later; painted over where it starts only; starting off the page.
    const QByteArray line(90, 'W');
    marks << "0 g BT /F1 6 Tf 60 400 Td (" + line + ") Tj ET 1 g 50 380 520 40 re f"
          << "0 g BT /F1 6 Tf 60 400 Td (" + line + ") Tj ET 1 g 50 380 200 40 re f"
          << "0 g BT /F1 10 Tf -900 400 Td (" + line + line + ") Tj ET"
          << "0 g BT /F1 6 Tf 60 400 Td (" + line + ") Tj 0 -8 Td (" + line +
                 ") Tj ET 1 g 50 380 520 30 re f";
    QVector<KPdfFixtures::Page> pages;
    for (const QByteArray& m : marks) {
        KPdfFixtures::Page p;
        p.marks = m;
        pages << p;
    }
    KPdfFixtures::Page turned;
    turned.rotation = 90;
    turned.marks = "0 g BT /F1 4 Tf 100 400 Td (sideways) Tj ET";
    pages << turned;
    KPdfFixtures::Page wide;
    wide.size = QSizeF(2000, 300); // long enough for the drawing size to be capped
    wide.marks = "0 G 0.3 w 100 150 m 1900 150 l S";
    pages << wide;
    return pages;
}

KPdfBlankDetector::Result detectIn(const QByteArray& pdf, int resolution, double threshold,
                                   double margin, bool coarse, int threads = 1)
{
    KPdfBlankDetector::Settings s;
    s.resolution = resolution;
    s.threshold = threshold;
    s.marginPoints = margin;
    s.coarsePass = coarse;
    s.threads = threads;
    return KPdfBlankDetector::detect(pdf, s, nullptr, nullptr);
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
    void longFilesKeepTheirVerdicts_data();
    void longFilesKeepTheirVerdicts();
    void reportsProgressInPercent();
    void examinesTheCurrentPagesNotTheFile();
    void followsTheCurrentPageOrder_data();
    void followsTheCurrentPageOrder();
    void cancelMakesDetectionReturnEarly();
    void settingsChangeTheVerdict();
    void readsSettingsWithDefaults();
    void coarsePassKeepsTheVerdict_data();
    void coarsePassKeepsTheVerdict();
    void coarsePassKeepsVerdictsAtTheThreshold();

private:
    QTemporaryDir m_dir;
    QString m_labelled;
    QVector<int> m_expected;
    QByteArray m_edges;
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

    const QString edges = m_dir.filePath(QStringLiteral("edges.pdf"));
    QVERIFY2(KPdfFixtures::writePdf(edges, edgePages(), {}, &error), qPrintable(error));
    QFile file(edges);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_edges = file.readAll();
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
    QTest::addColumn<bool>("coarse");
    QTest::addRow("one thread") << 1 << true;
    QTest::addRow("two threads") << 2 << true;
    QTest::addRow("every processor") << 0 << true;
    QTest::addRow("one thread, full resolution only") << 1 << false;
}

void TestPdfBlankDetection::findsExactlyTheBlankPages()
{
    QFETCH(int, threads);
    QFETCH(bool, coarse);
    setSetting(QStringLiteral("threads"), threads);
    setSetting(QStringLiteral("coarse"), coarse);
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

void TestPdfBlankDetection::longFilesKeepTheirVerdicts_data()
{
    // Long enough for each worker to let go of parsed objects several times while it draws.
    QTest::addColumn<bool>("nested");
    QTest::addColumn<int>("threads");
    QTest::addRow("flat tree, one thread") << false << 1;
    QTest::addRow("flat tree, three threads") << false << 3;
    // Runs of pages taken over from other workers, down to the last page.
    QTest::addRow("flat tree, sixteen threads") << false << 16;
    QTest::addRow("nested tree with inherited resources, one thread") << true << 1;
    QTest::addRow("nested tree with inherited resources, three threads") << true << 3;
}

void TestPdfBlankDetection::longFilesKeepTheirVerdicts()
{
    QFETCH(bool, nested);
    QFETCH(int, threads);
    constexpr int kPages = 700;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    QString error;
    QVector<int> expected;
    if (nested) {
        QVERIFY2(KPdfFixtures::writeNestedPdf(path, kPages, 6, QSizeF(612, 792), &error),
                 qPrintable(error));
    } else {
        QVector<KPdfFixtures::Page> pages(kPages);
        for (int i = 0; i < kPages; ++i) {
            if (i % 7 == 3)
                expected << i;
            else
                pages[i].title = QStringLiteral("Page %1").arg(i + 1);
        }
        QVERIFY2(KPdfFixtures::writePdf(path, pages, {}, &error), qPrintable(error));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    KPdfBlankDetector::Settings s;
    s.threads = threads;
    const KPdfBlankDetector::Result result =
        KPdfBlankDetector::detect(file.readAll(), s, nullptr, nullptr);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.scores.size(), kPages);
    QVERIFY(!result.scores.contains(-1));
    QCOMPARE(result.blankPages, expected);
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

void TestPdfBlankDetection::followsTheCurrentPageOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::addRow("one thread") << 1;
    QTest::addRow("three threads") << 3;
}

// Pages are found by their objects in the current order, after the page list has changed.
void TestPdfBlankDetection::followsTheCurrentPageOrder()
{
    QFETCH(int, threads);
    setSetting(QStringLiteral("threads"), threads);
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(m_labelled, &error);
    QVERIFY2(doc, qPrintable(error));
    const int count = doc->GetPageCount();
    Callback callback;
    QCOMPARE(doc->ReversePages(0, count - 1, count / 2, &callback), S_OK);
    QVector<int> blank;
    QCOMPARE(doc->DetectEmptyPages(&blank, &callback), HRESULT(0));
    QVector<int> mirrored;
    for (int i = m_expected.size() - 1; i >= 0; --i)
        mirrored << count - 1 - m_expected[i];
    QCOMPARE(blank, mirrored);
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
    QCOMPARE(s.coarsePass, true);
    setSetting(QStringLiteral("resolution"), 100);
    setSetting(QStringLiteral("margin"), QStringLiteral("not a number"));
    setSetting(QStringLiteral("coarse"), false);
    s = KPdfBlankDetector::Settings::fromSettingsStore();
    QCOMPARE(s.resolution, 100);
    QCOMPARE(s.marginPoints, 18.0);
    QCOMPARE(s.coarsePass, false);
    setSetting(QStringLiteral("coarse"), QStringLiteral("perhaps"));
    QCOMPARE(KPdfBlankDetector::Settings::fromSettingsStore().coarsePass, true);
}

void TestPdfBlankDetection::coarsePassKeepsTheVerdict_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<double>("margin");
    // 50 dpi: a first pass at a third; 36 at a half; 72 and 150 at a quarter; 20 has none.
    QTest::addRow("default") << 50 << 1.0 << 18.0;
    QTest::addRow("36 dpi") << 36 << 1.0 << 18.0;
    QTest::addRow("72 dpi") << 72 << 1.0 << 18.0;
    QTest::addRow("150 dpi") << 150 << 1.0 << 18.0;
    QTest::addRow("20 dpi") << 20 << 1.0 << 18.0;
    QTest::addRow("no margin") << 50 << 1.0 << 0.0;
    QTest::addRow("threshold 0") << 50 << 0.0 << 18.0;
    QTest::addRow("threshold 30 ppm") << 50 << 30.0 << 18.0;
    QTest::addRow("threshold 2000 ppm") << 50 << 2000.0 << 18.0;
    QTest::addRow("threshold 2000 ppm at 72 dpi") << 72 << 2000.0 << 18.0;
}

void TestPdfBlankDetection::coarsePassKeepsTheVerdict()
{
    QFETCH(int, resolution);
    QFETCH(double, threshold);
    QFETCH(double, margin);
    const KPdfBlankDetector::Result exact = detectIn(m_edges, resolution, threshold, margin, false);
    const KPdfBlankDetector::Result quick = detectIn(m_edges, resolution, threshold, margin, true);
    QVERIFY(exact.error.isEmpty());
    QCOMPARE(exact.scores.size(), edgePages().size());
    QVERIFY(!exact.scores.contains(-1));
    QVERIFY(!quick.scores.contains(-1));
    for (int i = 0; i < exact.scores.size(); ++i)
        QVERIFY2(quick.blankPages.contains(i) == exact.blankPages.contains(i),
                 qPrintable(QStringLiteral("page %1: %2 ppm, %3 ppm with the first pass")
                                .arg(i)
                                .arg(exact.scores[i])
                                .arg(quick.scores[i])));
    // A blank page is always measured at full resolution: its score is the exact one.
    for (int i : exact.blankPages)
        QCOMPARE(quick.scores[i], exact.scores[i]);
    // The same on several threads.
    QCOMPARE(detectIn(m_edges, resolution, threshold, margin, true, 3).blankPages,
             quick.blankPages);
}

void TestPdfBlankDetection::coarsePassKeepsVerdictsAtTheThreshold()
{
    // A threshold right at a page's exact score leaves it just not blank; a hair above makes it
    // blank. Few ink pixels are where the first pass could be tempted to guess.
    const KPdfBlankDetector::Result exact = detectIn(m_edges, 50, 1.0, 18.0, false);
    QVector<double> cuts;
    for (double score : exact.scores)
        if (score > 0 && score < 5000)
            cuts << score << std::nextafter(score, 1e9);
    QVERIFY(cuts.size() >= 10);
    for (double threshold : qAsConst(cuts)) {
        const QVector<int> expected = detectIn(m_edges, 50, threshold, 18.0, false).blankPages;
        QCOMPARE(detectIn(m_edges, 50, threshold, 18.0, true).blankPages, expected);
    }
}

FOLIO_TEST_MAIN(TestPdfBlankDetection)
#include "tst_pdfblankdetection.moc"
