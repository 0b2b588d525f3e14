// SPDX-License-Identifier: AGPL-3.0-or-later
// KPdfPageRenderer: thumbnails drawn from a file of its own, on any thread.

#include "foliotest.h"

#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfpagerenderer.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The margin of four levels per channel lets slight rounding in colour conversion pass, so 251
// counts as white and 250 does not.
bool isWhite(QRgb c)
{
    return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250;
}

// The share of clearly dark pixels: the page's large title makes a few percent.
double inkShare(const QImage& image)
{
    // Counter and area are both 64-bit, since width is widened before the multiplication. The
    // image must have pixels, as an empty one would divide zero by zero; drawsOnWhite() checks for
    // null first.
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return double(dark) / (qint64(image.width()) * image.height());
}

} // namespace

class TestPdfPageRenderer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void drawsPageScaledToLongerSide_data();
    void drawsPageScaledToLongerSide();
    void drawsOnWhite();
    void refusesPagesOutOfRange();
    void reportsFilesItCannotOpen();
    void drawsOnWorkerThreadsWhileTheDocumentIsOpen();

private:
    QTemporaryDir m_dir;
    QString m_sample;
    std::unique_ptr<KPdfPageRenderer> m_renderer;
};

void TestPdfPageRenderer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sample = foliotest::dataFile(QStringLiteral("sample.pdf"));
    // Both pages must come out wide, for different reasons: the first is wide by its own box, the
    // second is an upright box turned by its 90 degree rotation.
    QVector<KPdfFixtures::Page> pages(2);
    pages[0].size = QSizeF(842, 595);
    pages[0].title = QStringLiteral("Wide");
    pages[1].size = QSizeF(595, 842);
    pages[1].rotation = 90;
    pages[1].title = QStringLiteral("Turned");
    QString error;
    QVERIFY2(
        KPdfFixtures::writePdf(m_dir.filePath(QStringLiteral("landscape.pdf")), pages, {}, &error),
        qPrintable(error));
}

void TestPdfPageRenderer::init()
{
    // A fresh renderer for each test keeps an error text left by one test from satisfying a check
    // in the next.
    m_renderer = std::make_unique<KPdfPageRenderer>(m_sample);
    QVERIFY2(m_renderer->isValid(), qPrintable(m_renderer->errorString()));
}

void TestPdfPageRenderer::cleanup()
{
    m_renderer.reset();
}

void TestPdfPageRenderer::drawsPageScaledToLongerSide_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("maxSide");
    QTest::addColumn<QSize>("size");
    // A4 is 595 x 842 points.
    QTest::addRow("A4 at 842") << "sample" << 0 << 842 << QSize(595, 842);
    // Index 11 is the last of the sample's twelve pages. The short side follows from the ratio:
    // 200 * 595 / 842 = 141.3.
    QTest::addRow("A4 at 200") << "sample" << 11 << 200 << QSize(141, 200);
    QTest::addRow("landscape") << "landscape.pdf" << 0 << 200 << QSize(200, 141);
    // The box is 595 x 842, so a renderer that ignored the rotation would give 141 x 200 here.
    QTest::addRow("turned page") << "landscape.pdf" << 1 << 200 << QSize(200, 141);
}

void TestPdfPageRenderer::drawsPageScaledToLongerSide()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    QFETCH(int, maxSide);
    QFETCH(QSize, size);
    // "sample" is a marker for the shipped data file; other names are looked up in the temporary
    // directory.
    KPdfPageRenderer renderer(name == QLatin1String("sample") ? m_sample : m_dir.filePath(name));
    QVERIFY2(renderer.isValid(), qPrintable(renderer.errorString()));
    const QImage image = renderer.render(page, maxSide).toQImage();
    QVERIFY2(!image.isNull(), qPrintable(renderer.errorString()));
    QCOMPARE(image.format(), QImage::Format_RGB888);
    // One pixel either way is allowed for rounding, as 141.3 may become 141 or 142. The check
    // after it removes that slack upwards for the longer side, which may never exceed maxSide.
    QVERIFY2(qAbs(image.width() - size.width()) <= 1 && qAbs(image.height() - size.height()) <= 1,
             qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
    QVERIFY(std::max(image.width(), image.height()) <= maxSide);
}

void TestPdfPageRenderer::drawsOnWhite()
{
    QCOMPARE(m_renderer->pageCount(), 12);
    const QImage image = m_renderer->render(0, 300).toQImage();
    QVERIFY(!image.isNull());
    QVERIFY(isWhite(image.pixel(0, 0)));
    QVERIFY(isWhite(image.pixel(image.width() - 1, image.height() - 1)));
    const double ink = inkShare(image);
    // The lower bound catches a page left blank, the upper one a dark or unfilled background. At
    // 212 x 300 pixels they stand for about 127 and 12,720 dark pixels.
    QVERIFY2(ink > 0.002 && ink < 0.2, qPrintable(QString::number(ink)));
}

void TestPdfPageRenderer::refusesPagesOutOfRange()
{
    // Indices start at zero, so 12 is the first one past the end of the sample.
    QVERIFY(m_renderer->render(12, 100).isNull());
    QVERIFY(!m_renderer->errorString().isEmpty());
    QVERIFY(m_renderer->render(-1, 100).isNull());
    // Still usable afterwards.
    QVERIFY(!m_renderer->render(1, 100).isNull());
}

void TestPdfPageRenderer::reportsFilesItCannotOpen()
{
    KPdfPageRenderer renderer(m_dir.filePath(QStringLiteral("missing.pdf")));
    QVERIFY(!renderer.isValid());
    // The message names the file without its directory. The reason after the colon is left
    // uncompared.
    QVERIFY(renderer.errorString().startsWith(QStringLiteral("cannot open missing.pdf: ")));
    QCOMPARE(renderer.pageCount(), 0);
    // A renderer that failed to open can still be called: it counts no pages and gives a null
    // result.
    QVERIFY(renderer.render(0, 100).isNull());
}

void TestPdfPageRenderer::drawsOnWorkerThreadsWhileTheDocumentIsOpen()
{
    QString error;
    KComPtr<KPdfHostDocument> doc = KPdfHostDocument::open(m_sample, &error);
    QVERIFY2(doc, qPrintable(error));

    // Each worker owns a renderer, as the app's thumbnail workers do; a renderer made on this
    // thread is handed to another one as well.
    constexpr int kWorkers = 4;
    // The workers add to both counters at once, hence atomics. QtTest's checks stay on the main
    // thread, which reads the totals after joining.
    std::atomic<int> drawn{0};
    std::atomic<int> failed{0};
    // Used by worker 0 alone, so no renderer is shared between two running threads. It is declared
    // outside the threads and outlives them.
    auto handedOver = std::make_unique<KPdfPageRenderer>(m_sample);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            std::unique_ptr<KPdfPageRenderer> own;
            KPdfPageRenderer* renderer = handedOver.get();
            if (w > 0) {
                own = std::make_unique<KPdfPageRenderer>(m_sample);
                renderer = own.get();
            }
            // A renderer that failed to open has no pages and skips this loop without counting a
            // failure. The total of drawn pages exposes that case.
            for (int page = 0; page < renderer->pageCount(); ++page) {
                if (renderer->render(page, 96).isNull())
                    ++failed;
                else
                    ++drawn;
            }
        });
    }
    // Meanwhile the GUI keeps asking its own document.
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(doc->GetPageCount(), 12);
    for (std::thread& t : workers)
        t.join();
    QCOMPARE(failed.load(), 0);
    // Four workers with twelve pages each make 48, so a page that was skipped shows up as well as
    // one that failed.
    QCOMPARE(drawn.load(), kWorkers * 12);
}

FOLIO_TEST_MAIN(TestPdfPageRenderer)
#include "tst_pdfpagerenderer.moc"
