// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpageview.h"

#include "foliotest.h"
#include "kfoliomainwindow.h"
#include "kmodaldialoghelper.h"
#include "kmoduleloader.h"
#include "kpageactions.h"
#include "kpagerenderqueue.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kthumbnailpanemodel.h"
#include "ksettings.h"
#include "kuidriver.h"
#include "kxapplication.h"

#include <QAction>
#include <QComboBox>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>
#include <memory>

// The continuous page view: its layout and zoom on pages of mixed sizes, the keys and the wheel,
// what it asks of its render queue (on 20,000 pages too), its cache; and, in the window, the
// page view and the thumbnails kept in step, the View menu and the zoom kept in the settings.
class tst_PageView : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test, and cleanup() after each test and each data
    // row.
    void initTestCase();
    void cleanup();

    void zoomStepsStopAtTheLimits_data();
    void zoomStepsStopAtTheLimits();
    void fitModesFitTheLargestPage_data();
    void fitModesFitTheLargestPage();
    void ctrlWheelZoomsAroundTheMouse();
    void wheelWithoutCtrlScrolls();
    void keysScrollAndMove_data();
    void keysScrollAndMove();
    void asksOnlyForVisiblePagesOfALongFile();
    void drawsAtTheScaleShown();
    void cacheKeepsOnlyWhatIsInView();
    void newPagesKeepThePageNumber_data();
    void newPagesKeepThePageNumber();
    void emptyViewShowsTheHint();

    void endReachesTheLastPageAndTheThumbnailFollows();
    void scrollingKeepsAMultiPageSelection();
    void selectingAThumbnailScrollsTheView();
    void zoomKeysAndTheZoomBox_data();
    void zoomKeysAndTheZoomBox();
    void zoomModeIsRemembered();
    void reverseAndUndoKeepThePageShown();

private:
    // A view of `sizes` (points), drawn from a file of those pages.
    void makeView(const QVector<QSizeF>& sizes, const QSize& viewSize = QSize(600, 800));
    void makeWindow(bool realModule = false);
    QString numbered(int pages, const QSizeF& size = QSizeF(595, 842));
    // pageRect() is in viewport coordinates, so the first page's top moves up as the view scrolls
    // down, and the negated value grows by one for each pixel scrolled. At the very top it is the
    // negative of the page gap, so use it for differences and not as the scroll bar's value.
    static qint64 topOf(KPageView* view) { return -view->pageRect(0).top(); }

    QTemporaryDir m_dir;
    // Numbers the files, so that each test and row writes a new one and none is overwritten while
    // a queue may be reading it.
    int m_files = 0;
    std::unique_ptr<KPageView> m_view;
    KPageRenderQueue* m_queue = nullptr; // owned by m_view
    std::unique_ptr<KFolioMainWindow> m_window;
};

void tst_PageView::initTestCase()
{
    // When this check fails Qt Test runs none of the tests, all of which write into or read from
    // this directory.
    QVERIFY(m_dir.isValid());
}

void tst_PageView::cleanup()
{
    m_window.reset();
    m_view.reset();
    // The queue was a child of the view and went with it, so the pointer must not be kept.
    m_queue = nullptr;
    // Done after the window is gone, so that nothing it stored while it lived or closed is left.
    // Otherwise one test's zoom would be the next one's starting point, and zoomModeIsRemembered()
    // counts on starting without a stored zoom.
    KSettings().remove(QStringLiteral("folio/pageView"));
}

QString tst_PageView::numbered(int pages, const QSizeF& size)
{
    const QString path = m_dir.filePath(QStringLiteral("numbered%1.pdf").arg(++m_files));
    QString error;
    // QVERIFY returns without a value and so cannot be used in a function that returns a string. A
    // failed write is only logged here, and the path is returned all the same.
    if (!KPdfFixtures::writeNumberedPdf(path, pages, size, &error))
        qWarning("%s", qPrintable(error));
    return path;
}

void tst_PageView::makeView(const QVector<QSizeF>& sizes, const QSize& viewSize)
{
    // The file gets exactly the sizes that the view is told below, so the images drawn have the
    // shape of the rectangles laid out for them.
    QVector<KPdfFixtures::Page> pages(sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        pages[i].size = sizes[i];
        pages[i].title = QStringLiteral("Page %1").arg(i + 1);
    }
    const QString path = m_dir.filePath(QStringLiteral("view%1.pdf").arg(++m_files));
    QVERIFY(KPdfFixtures::writePdf(path, pages));
    m_view = std::make_unique<KPageView>();
    m_view->resize(viewSize);
    // The view as parent owns the queue. The limit of 128 waiting requests is well above the page
    // counts used with this helper, so no request is dropped for lack of room.
    m_queue = new KPageRenderQueue(path, QSize(1600, 1600), 2, 128, m_view.get());
    m_view->setPages(sizes, m_queue);
    m_view->show();
    // Tests measure the viewport straight after this call, so the window has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void tst_PageView::makeWindow(bool realModule)
{
    m_window = std::make_unique<KFolioMainWindow>();
    m_window->setInteractive(false);
    // FOLIO_FAKE_MODULE has to expand to a string literal, since QStringLiteral accepts nothing
    // else.
    const QString module = realModule
                               ? foliotest::binDirectory() + QStringLiteral("/libfolioshift.so")
                               : QStringLiteral(FOLIO_FAKE_MODULE);
    QVERIFY2(m_window->loadModule(module), qPrintable(m_window->moduleLoader()->errorString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_PageView::zoomStepsStopAtTheLimits_data()
{
    QTest::addColumn<int>("from"); // percent
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("to");
    // Starts on a step and goes to the next one, so the steps around 100 are 75, 100 and 125.
    QTest::addRow("100 up") << 100 << 1 << 125;
    QTest::addRow("100 down") << 100 << -1 << 75;
    // 90 is not a step itself. Zooming goes to the nearest step in that direction, 100 or 75, and
    // does not add a fixed amount.
    QTest::addRow("between steps up") << 90 << 1 << 100;
    QTest::addRow("between steps down") << 90 << -1 << 75;
    // Twelve steps have to be enough to get from the bottom to the top, and any left over must
    // stay at 800.
    QTest::addRow("every step up") << 25 << 12 << 800;
    QTest::addRow("at the top") << 800 << 1 << 800;
    QTest::addRow("at the bottom") << 25 << -1 << 25;
    // With no steps taken, this row and the next check that setZoom() itself holds the value
    // between 25 and 800 percent.
    QTest::addRow("below the range") << 10 << 0 << 25;
    QTest::addRow("above the range") << 2000 << 0 << 800;
}

void tst_PageView::zoomStepsStopAtTheLimits()
{
    QFETCH(int, from);
    QFETCH(int, steps);
    QFETCH(int, to);
    makeView({QSizeF(595, 842), QSizeF(595, 842)});
    // The view takes the zoom as a factor, so 125 percent is 1.25.
    m_view->setZoom(from / 100.0);
    QCOMPARE(m_view->zoomMode(), KPageView::FixedZoom);
    for (int i = 0; i < std::abs(steps); ++i) {
        if (steps > 0)
            m_view->zoomIn();
        else
            m_view->zoomOut();
    }
    // The width check that follows turns 595 points into pixels and rounds down: 793 at 100
    // percent, 991 at 125. At 75 percent the result is exactly 595, and the added 1e-6 keeps a
    // floating-point error from turning that into 594.
    QCOMPARE(qRound(m_view->zoom() * 100), to);
    // 100 % is 96 pixels per inch.
    QCOMPARE(m_view->pageRect(0).width(), int(std::floor(595 * to / 100.0 * 96 / 72 + 1e-6)));
}

void tst_PageView::fitModesFitTheLargestPage_data()
{
    // The mode travels as an int, so the enum does not have to be declared to Qt's meta-type
    // system.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("viewSize");
    QTest::addRow("fit width, tall view") << int(KPageView::FitWidth) << QSize(600, 900);
    QTest::addRow("fit width, wide view") << int(KPageView::FitWidth) << QSize(1200, 500);
    // Gaps aside, 600 / 1191 is about 0.50 and 900 / 1400 about 0.64, so here the widest page sets
    // the scale.
    QTest::addRow("fit page, tall view") << int(KPageView::FitPage) << QSize(600, 900);
    // Here 1200 / 1191 is about 1.0 and 500 / 1400 about 0.36, so the tallest page sets it.
    // Together the two rows cover both limits.
    QTest::addRow("fit page, wide view") << int(KPageView::FitPage) << QSize(1200, 500);
}

void tst_PageView::fitModesFitTheLargestPage()
{
    QFETCH(int, mode);
    QFETCH(QSize, viewSize);
    // A4 portrait, A3 landscape (the widest), A5, a tall strip (the tallest).
    const QVector<QSizeF> sizes{QSizeF(595, 842), QSizeF(1191, 842), QSizeF(420, 595),
                                QSizeF(300, 1400)};
    makeView(sizes, viewSize);
    m_view->setZoomMode(KPageView::ZoomMode(mode));
    // A page gap is left free on each of the four sides, hence twice the gap in both directions.
    // The viewport's size is used because scroll bars and the frame take their share of the
    // widget.
    const QSize area = m_view->viewport()->size() - QSize(2, 2) * KPageView::PageGap;
    const QRect widest = m_view->pageRect(1);
    if (mode == KPageView::FitWidth) {
        // The fit is worked out as a scale and the width then rounded to whole pixels, so one
        // pixel of difference is allowed.
        QVERIFY2(std::abs(widest.width() - area.width()) <= 1,
                 qPrintable(QStringLiteral("%1 for %2").arg(widest.width()).arg(area.width())));
    } else {
        // The widest and the tallest page are different ones, so fitting the page means fitting a
        // width and a height that no single page has.
        const QRect tallest = m_view->pageRect(3);
        QVERIFY(tallest.height() <= area.height());
        QVERIFY(widest.width() <= area.width());
        // One of them touches the view's edge.
        QVERIFY(std::abs(tallest.height() - area.height()) <= 1 ||
                std::abs(widest.width() - area.width()) <= 1);
    }
    // One scale for every page: their sizes keep their proportions.
    for (int i = 0; i < sizes.size(); ++i) {
        const QRect r = m_view->pageRect(i);
        QVERIFY(r.width() <= widest.width());
        // Both sides are pixels per point. Rounding a width of 300 points by one pixel shifts its
        // value by about 0.003, well inside the 0.01 allowed.
        QVERIFY(std::abs(r.width() / sizes[i].width() - widest.width() / 1191.0) < 0.01);
        // Centred, one under the other.
        QVERIFY(std::abs(r.center().x() - m_view->viewport()->width() / 2) <= 1);
        // QRect's bottom() is the last row inside the rectangle, so one is added before the gap.
        if (i > 0)
            QCOMPARE(r.top(), m_view->pageRect(i - 1).bottom() + 1 + KPageView::PageGap);
    }
    // A narrower view fits again.
    const qreal before = m_view->zoom();
    QSignalSpy zoomed(m_view.get(), &KPageView::zoomChanged);
    // The view gets smaller in both directions, so the zoom has to fall whichever side sets the
    // scale.
    m_view->resize(viewSize - QSize(200, 200));
    QTRY_VERIFY(m_view->zoom() < before);
    // The number of times the view fits itself again is left open; it has to report at least one
    // change.
    QVERIFY(zoomed.count() >= 1);
    // Fitting again changes the zoom factor but must not turn the mode into a fixed zoom.
    QCOMPARE(m_view->zoomMode(), KPageView::ZoomMode(mode));
}

void tst_PageView::ctrlWheelZoomsAroundTheMouse()
{
    makeView(QVector<QSizeF>(6, QSizeF(595, 842)));
    m_view->setZoom(1.0);
    // At 100 percent the page is 793 pixels wide and over 1100 high, so this point lies on the
    // first page and there is room to scroll both ways.
    const QPoint mouse(250, 500);
    const QRect before = m_view->pageRect(0);
    // The mouse position is kept as fractions of the page's width and height. These name the same
    // spot of the page at any zoom, so after zooming the page's left edge plus fx times its new
    // width should be the mouse's x again.
    const double fx = double(mouse.x() - before.left()) / before.width();
    const double fy = double(mouse.y() - before.top()) / before.height();
    // An angle of 120 is one notch of an ordinary wheel, which makes one zoom step.
    QWheelEvent wheel(mouse, m_view->viewport()->mapToGlobal(mouse), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &wheel);
    QCOMPARE(qRound(m_view->zoom() * 100), 125);
    const QRect after = m_view->pageRect(0);
    // The point of the page under the mouse is still under it.
    QVERIFY(std::abs(after.left() + fx * after.width() - mouse.x()) <= 2);
    // Page sizes and scroll positions are whole pixels, so the point may shift by a pixel or two.
    QVERIFY(std::abs(after.top() + fy * after.height() - mouse.y()) <= 2);

    // Twice 120 the other way is two notches in one event, and both have to count: 125 to 100 to
    // 75.
    QWheelEvent back(mouse, m_view->viewport()->mapToGlobal(mouse), QPoint(), QPoint(0, -240),
                     Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &back);
    QCOMPARE(qRound(m_view->zoom() * 100), 75);
}

void tst_PageView::wheelWithoutCtrlScrolls()
{
    makeView(QVector<QSizeF>(6, QSizeF(595, 842)));
    m_view->setZoom(1.0);
    const QPoint mouse(250, 500);
    // A negative angle turns the wheel towards the user, which scrolls down.
    QWheelEvent wheel(mouse, m_view->viewport()->mapToGlobal(mouse), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &wheel);
    QCOMPARE(qRound(m_view->zoom() * 100), 100);
    // Before scrolling the value is negative by the page gap, so anything above 0 means the view
    // moved by more than that gap.
    QVERIFY(topOf(m_view.get()) > 0);
}

void tst_PageView::keysScrollAndMove_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("startPage");
    // A page of -1 leaves the current page unchecked, for a move whose end depends on the size of
    // the view. In the next column 0 likewise leaves the distance unchecked.
    QTest::addColumn<int>("page");     // current afterwards
    QTest::addColumn<int>("scrolled"); // the view's top moved by: -1 one screen, -2 a line
    QTest::addRow("page down, fit width")
        << int(KPageView::FitWidth) << int(Qt::Key_PageDown) << 0 << -1 << -1;
    QTest::addRow("page down, fit page")
        << int(KPageView::FitPage) << int(Qt::Key_PageDown) << 0 << 1 << 0;
    QTest::addRow("page up, fit page")
        << int(KPageView::FitPage) << int(Qt::Key_PageUp) << 5 << 4 << 0;
    // The view is given 20 pages, so the last index is 19.
    QTest::addRow("end") << int(KPageView::FitWidth) << int(Qt::Key_End) << 0 << 19 << 0;
    QTest::addRow("home") << int(KPageView::FitWidth) << int(Qt::Key_Home) << 12 << 0 << 0;
    QTest::addRow("down") << int(KPageView::FitWidth) << int(Qt::Key_Down) << 0 << 0 << -2;
}

void tst_PageView::keysScrollAndMove()
{
    QFETCH(int, mode);
    QFETCH(int, key);
    QFETCH(int, startPage);
    QFETCH(int, page);
    QFETCH(int, scrolled);
    makeView(QVector<QSizeF>(20, QSizeF(595, 842)));
    m_view->setZoomMode(KPageView::ZoomMode(mode));
    m_view->setCurrentPage(startPage);
    QCOMPARE(m_view->currentPage(), startPage);
    const qint64 top = topOf(m_view.get());
    // Set up after the move to the start page, so that only the signal caused by the key is
    // counted.
    QSignalSpy current(m_view.get(), &KPageView::currentPageChanged);
    QTest::keyClick(m_view.get(), Qt::Key(key));
    // Positive when the view has moved down through the document.
    const qint64 moved = topOf(m_view.get()) - top;
    if (scrolled == -1)
        QCOMPARE(moved, qint64(m_view->viewport()->height()));
    else if (scrolled == -2)
        QCOMPARE(moved, qint64(m_view->verticalScrollBar()->singleStep()));
    // Both kinds of check can apply to a row: "down" has to scroll by one line and also stay on
    // page 0.
    if (page >= 0) {
        QCOMPARE(m_view->currentPage(), page);
        // One key gives one signal at most, even over a long way: End goes from 0 to 19 and
        // reports only page 19, not the pages passed. When the page does not change there is no
        // signal at all.
        QCOMPARE(current.count(), page == startPage ? 0 : 1);
        QVERIFY(m_view->firstVisiblePage() <= page && page <= m_view->lastVisiblePage());
        // Fit page moves a page at a time: the page whole, at the top.
        if (mode == KPageView::FitPage)
            QCOMPARE(m_view->pageRect(page).top(), KPageView::PageGap);
    }
    // The last page has to be in view as well as being the current one.
    if (key == Qt::Key_End)
        QCOMPARE(m_view->lastVisiblePage(), 19);
}

// Only what is in view and one screen ahead is asked for, also on 20,000 pages, and only once.
void tst_PageView::asksOnlyForVisiblePagesOfALongFile()
{
    const int pages = 20000;
    const QString path = numbered(pages);
    m_view = std::make_unique<KPageView>();
    m_view->resize(600, 800);
    m_queue = new KPageRenderQueue(path, QSize(1600, 1600), 2, 128, m_view.get());
    m_view->setPages(QVector<QSizeF>(pages, QSizeF(595, 842)), m_queue);
    // The mode is set before the view is shown. In a view shown first, pages would already have
    // been requested at the fit-width size, and those requests would be in the count below.
    m_view->setZoomMode(KPageView::FitPage);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->hasImage(), 20000);
    // One page in view, one screen ahead: two or three pages.
    const int first = m_queue->requestedCount();
    QVERIFY2(first >= 1 && first <= 3, qPrintable(QString::number(first)));
    // The page after the first was requested ahead, so its image arrives without the view being
    // scrolled.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->imageSize(1).isValid(), 20000);
    // Receiving the images must not lead to new requests. A view that repainted and asked again
    // for pages it already has would raise the total.
    QCOMPARE(m_queue->requestedCount(), first);

    QTest::keyClick(m_view.get(), Qt::Key_End);
    QCOMPARE(m_view->currentPage(), pages - 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->hasImage(), 20000);
    // Only what the jump added. Nothing follows the last page, so there is less to ask for than at
    // the start, and nothing for the pages jumped over.
    const int end = m_queue->requestedCount() - first;
    QVERIFY2(end >= 1 && end <= 2, qPrintable(QString::number(end)));
    // Pages in the middle were never asked for.
    QVERIFY(!m_view->imageSize(pages / 2).isValid());
    QVERIFY(!m_queue->isPending(pages / 2, 0));
}

void tst_PageView::drawsAtTheScaleShown()
{
    makeView({QSizeF(595, 842), QSizeF(595, 842)});
    m_view->setZoom(1.0);
    // Images are measured in device pixels and page rectangles in logical ones. On a screen with a
    // ratio of 2, a page 793 wide needs an image of about 1586.
    const qreal ratio = m_view->viewport()->devicePixelRatioF();
    // (The page drawn to fit the width first is replaced.)
    QTRY_VERIFY_WITH_TIMEOUT(
        std::abs(m_view->imageSize(0).width() - m_view->pageRect(0).width() * ratio) <= 1, 10000);
    // Taken only once the image fits the 100 percent layout; an earlier one could still be that of
    // another zoom and would spoil the comparison.
    const QSize at100 = m_view->imageSize(0);
    QSignalSpy shown(m_view.get(), &KPageView::pageShown);
    m_view->setZoom(2.0);
    // The image for the new zoom is drawn on a worker and arrives later, so the test waits for a
    // wider one to take the old one's place.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->imageSize(0).width() > at100.width(), 10000);
    const QSize at200 = m_view->imageSize(0);
    // (Each is whole logical pixels: a rounding is worth `ratio` device pixels.)
    const int slack = int(std::ceil(ratio));
    QVERIFY2(std::abs(at200.width() - 2 * at100.width()) <= slack,
             qPrintable(QStringLiteral("%1 and %2").arg(at100.width()).arg(at200.width())));
    // If the height is rounded down as the width is, 842 points are 1122 pixels at 100 percent and
    // 2245 at 200. That is one more than twice 1122 and just within the slack at a ratio of 1.
    QVERIFY(std::abs(at200.height() - 2 * at100.height()) <= slack);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().at(0).toInt(), 0);
}

void tst_PageView::cacheKeepsOnlyWhatIsInView()
{
    makeView(QVector<QSizeF>(30, QSizeF(595, 842)));
    m_view->setZoomMode(KPageView::FitPage);
    // The first page has to be in the cache before the move; otherwise its absence later would
    // prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->imageSize(0).isValid(), 10000);
    // No page image fits in a limit of 1, so every image the cache may drop has to go. What
    // remains is there because it is in view or next to it.
    m_view->setCacheLimit(1);
    m_view->setCurrentPage(20);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->hasImage(), 10000);
    // Index 21 is the page ahead of the one in view, so the cache has taken in a new image after
    // the move before its contents are checked.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->imageSize(21).isValid(), 10000);
    // Page 1 went when page 21 came; what is in view stays.
    QVERIFY(!m_view->imageSize(0).isValid());
    QVERIFY(m_view->imageSize(20).isValid());
    // Four bytes a pixel, as the queue delivers images in Format_RGB32.
    const qint64 onePage =
        qint64(m_view->imageSize(20).width()) * m_view->imageSize(20).height() * 4;
    // The pages at hand may exceed the limit, but not by much: three images at most, while thirty
    // pages could have been kept.
    QVERIFY(m_view->cacheBytes() <= 3 * onePage);
}

void tst_PageView::newPagesKeepThePageNumber_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addRow("same count") << 12 << 7;
    // Index 7 does not exist among four pages, so the view goes to the last one, 3.
    QTest::addRow("fewer pages") << 4 << 3;
    QTest::addRow("more pages") << 20 << 7;
    // Without pages there is no current page, which is reported as -1.
    QTest::addRow("none") << 0 << -1;
}

void tst_PageView::newPagesKeepThePageNumber()
{
    QFETCH(int, count);
    QFETCH(int, current);
    makeView(QVector<QSizeF>(12, QSizeF(595, 842)));
    m_view->setZoomMode(KPageView::FitWidth);
    m_view->setCurrentPage(7);
    // The same queue is handed over again and still belongs to the view. It reads the file of 12
    // pages whatever the new count is, which is enough here because only the page number and the
    // layout are checked. An empty view gets no queue.
    m_view->setPages(QVector<QSizeF>(count, QSizeF(595, 842)), count ? m_queue : nullptr);
    QCOMPARE(m_view->currentPage(), current);
    QCOMPARE(m_view->pageCount(), count);
    // The page kept must also be in view, not just be remembered as a number.
    if (current >= 0)
        QVERIFY(m_view->firstVisiblePage() <= current && current <= m_view->lastVisiblePage());
    else
        QCOMPARE(m_view->firstVisiblePage(), -1);
}

void tst_PageView::emptyViewShowsTheHint()
{
    // Counts pure white pixels. The hint is recognised by them, since the background without a
    // hint has none.
    const auto whitePixels = [](const QImage& image) {
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                white += image.pixel(x, y) == qRgb(255, 255, 255);
        // The comparison adds 1 for a match and 0 otherwise.
        return white;
    };
    // This view is never shown and has no pages or queue; grab() paints it into an image all the
    // same.
    KPageView view;
    view.resize(400, 300);
    QVERIFY(!view.emptyHint().isEmpty());
    view.setEmptyHint(QString());
    // The baseline: without a hint there is no white at all, so any white found below comes from
    // the text.
    QCOMPARE(whitePixels(view.viewport()->grab().toImage()), 0);
    view.setEmptyHint(QStringLiteral("Open one"));
    QCOMPARE(view.emptyHint(), QStringLiteral("Open one"));
    QVERIFY(whitePixels(view.viewport()->grab().toImage()) > 0);
}

// The window: the thumbnails follow the page view and the other way round.
void tst_PageView::endReachesTheLastPageAndTheThumbnailFollows()
{
    makeWindow();
    QVERIFY(m_window->openFile(numbered(12)));
    KPageView* view = m_window->pageView();
    // The text counts pages from 1, while the indexes used elsewhere count from 0.
    QCOMPARE(m_window->pagePositionText(), QStringLiteral("Page 1 of 12"));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->currentPage(), 11);
    QCOMPARE(m_window->currentPage(), 11);
    // The page view, the window and the host's view each report a current page, and all three have
    // to agree.
    QCOMPARE(m_window->view()->currentPage(), 11);
    // A single selected page follows the page shown.
    QCOMPARE(m_window->selectedPages(), QVector<int>{11});
    QCOMPARE(m_window->pagePositionText(), QStringLiteral("Page 12 of 12"));
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(m_window->currentPage(), 0);
    // Page Down one screen at a time reaches the last page too.
    for (int i = 0; i < 100 && view->currentPage() < 11; ++i)
        QTest::keyClick(view, Qt::Key_PageDown);
    // The loop above gives up after 100 keys, so a view that stops short of the end fails here and
    // does not keep the test running for ever.
    QCOMPARE(view->currentPage(), 11);
    QCOMPARE(m_window->currentPage(), 11);
    QCOMPARE(view->lastVisiblePage(), 11);
}

void tst_PageView::scrollingKeepsAMultiPageSelection()
{
    makeWindow();
    QVERIFY(m_window->openFile(numbered(12)));
    m_window->selectPages({1, 2, 3});
    KPageView* view = m_window->pageView();
    // Moves the scroll bar itself, so that the current page changes through scrolling and not
    // through a call that names a page.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    const int shown = view->currentPage();
    // The page reached has to lie outside the selection; otherwise the checks below could not tell
    // a kept selection from one that followed.
    QVERIFY(shown > 3);
    QCOMPARE(m_window->currentPage(), shown);
    // The extra parentheses are needed because the macro would take the commas inside the braces
    // as separators between its arguments.
    QCOMPARE(m_window->selectedPages(), (QVector<int>{1, 2, 3}));
    QCOMPARE(m_window->view()->thumbnailPane()->selection(), (QVector<int>{1, 2, 3}));
}

void tst_PageView::selectingAThumbnailScrollsTheView()
{
    makeWindow();
    QVERIFY(m_window->openFile(numbered(12)));
    KPageView* view = m_window->pageView();
    QListView* list = m_window->thumbnailList();
    // Changes the current thumbnail and the selection together, as a plain click on it does.
    list->selectionModel()->setCurrentIndex(list->model()->index(6, 0),
                                            QItemSelectionModel::ClearAndSelect);
    // Checked without waiting, so the view has to move while the selection changes.
    QCOMPARE(view->currentPage(), 6);
    // The page goes to the top of the view with one gap above it, and is not merely scrolled until
    // some of it shows.
    QCOMPARE(view->pageRect(6).top(), KPageView::PageGap);
    QCOMPARE(m_window->pagePositionText(), QStringLiteral("Page 7 of 12"));
    QTRY_VERIFY_WITH_TIMEOUT(view->hasImage(), 10000);
    // The host moving to a page does the same.
    m_window->view()->setCurrentPage(2);
    QCOMPARE(view->currentPage(), 2);
}

void tst_PageView::zoomKeysAndTheZoomBox_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("mode");
    // A percent of 0 skips the zoom check in the fit rows, where the factor depends on the size of
    // the window.
    QTest::addColumn<int>("percent"); // for a fixed zoom
    QTest::addColumn<QString>("boxText");
    QTest::addRow("ctrl+plus") << QKeySequence(Qt::CTRL | Qt::Key_Plus) << int(KPageView::FixedZoom)
                               << 125 << "125 %";
    // On many keyboards plus is typed with Shift on the "=" key, so Ctrl and that key alone have
    // to zoom in too.
    QTest::addRow("ctrl+=") << QKeySequence(Qt::CTRL | Qt::Key_Equal) << int(KPageView::FixedZoom)
                            << 125 << "125 %";
    QTest::addRow("ctrl+minus") << QKeySequence(Qt::CTRL | Qt::Key_Minus)
                                << int(KPageView::FixedZoom) << 75 << "75 %";
    QTest::addRow("ctrl+0") << QKeySequence(Qt::CTRL | Qt::Key_0) << int(KPageView::FitPage) << 0
                            << "Fit page";
    QTest::addRow("ctrl+2") << QKeySequence(Qt::CTRL | Qt::Key_2) << int(KPageView::FitWidth) << 0
                            << "Fit width";
    QTest::addRow("ctrl+1") << QKeySequence(Qt::CTRL | Qt::Key_1) << int(KPageView::FixedZoom)
                            << 100 << "100 %";
}

void tst_PageView::zoomKeysAndTheZoomBox()
{
    QFETCH(QKeySequence, keys);
    QFETCH(int, mode);
    QFETCH(int, percent);
    QFETCH(QString, boxText);
    makeWindow();
    QVERIFY(m_window->openFile(numbered(3)));
    QApplication::setActiveWindow(m_window.get());
    // Qt triggers a window's shortcuts only while that window is active, so sending keys earlier
    // could have no effect.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    KPageView* view = m_window->pageView();
    // A known start: one step from 100 percent gives the 125 and 75 in the rows. The stored or
    // default mode would give a factor that depends on the window.
    view->setZoom(1.0);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QTest::keySequence(m_window.get(), keys);
    QCOMPARE(int(view->zoomMode()), mode);
    if (percent)
        QCOMPARE(qRound(view->zoom() * 100), percent);
    QCOMPARE(m_window->zoomBox()->currentText(), boxText);

    // The box sets the zoom too: a step, a fit, a number typed in.
    QComboBox* box = m_window->zoomBox();
    KUiDriver driver;
    box->setCurrentIndex(box->findText(QStringLiteral("200 %")));
    // Setting the index from code does not emit activated(), which stands for a choice made by the
    // user, so the test emits it.
    emit box->activated(box->currentIndex());
    QCOMPARE(qRound(view->zoom() * 100), 200);
    box->setCurrentIndex(box->findText(QStringLiteral("Fit page")));
    emit box->activated(box->currentIndex());
    QCOMPARE(view->zoomMode(), KPageView::FitPage);
    // A typed number needs no percent sign and need not be one of the steps. Return puts it into
    // effect.
    box->setEditText(QStringLiteral("90"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(qRound(view->zoom() * 100), 90);
    // The box rewrites the text in its own form once the value has been taken.
    QCOMPARE(box->currentText(), QStringLiteral("90 %"));
}

void tst_PageView::zoomModeIsRemembered()
{
    makeWindow();
    // The default when nothing is stored, which holds because cleanup() removes the stored value
    // after each test.
    QCOMPARE(m_window->pageView()->zoomMode(), KPageView::FitWidth);
    m_window->pageView()->setZoom(1.5);
    // The old window is destroyed before the next is made, so the new one can learn the zoom only
    // from the settings.
    m_window.reset();
    makeWindow();
    QCOMPARE(m_window->pageView()->zoomMode(), KPageView::FixedZoom);
    // For a fixed zoom the factor has to be stored as well as the mode: 1.5 comes back as 150
    // percent.
    QCOMPARE(qRound(m_window->pageView()->zoom() * 100), 150);
    m_window->pageView()->setZoomMode(KPageView::FitPage);
    m_window.reset();
    makeWindow();
    QCOMPARE(m_window->pageView()->zoomMode(), KPageView::FitPage);
}

// After a page operation and its undo the view shows the new pages at the same page number.
void tst_PageView::reverseAndUndoKeepThePageShown()
{
    // The pages are really reversed here, so the real module is needed.
    makeWindow(true);
    QVERIFY(m_window->openFile(numbered(6)));
    KPageView* view = m_window->pageView();
    view->setCurrentPage(3);
    QTRY_VERIFY_WITH_TIMEOUT(view->hasImage(), 10000);
    m_window->selectPages({});
    // Set up before the action is triggered, so that a refresh during the call is not missed.
    QSignalSpy refreshed(m_window.get(), &KFolioMainWindow::pagesRefreshed);
    // Has to exist before trigger(), which brings up the dialog; the helper then clicks the button
    // while that call is still running.
    KModalDialogHelper confirm(QStringLiteral("KLiteContentDlg"),
                               [](QWidget* dialog, KUiDriver& driver) {
                                   driver.click(dialog, QStringLiteral("liteButton0"));
                               });
    m_window->pageAction(KActionReversePages)->trigger();
    // Checked as soon as trigger() returns, so the dialog must have been answered by then.
    QVERIFY(confirm.done());
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() > 0, 10000);
    // The position is kept and not the content: with six pages reversed, index 3 now shows what
    // was at index 2.
    QCOMPARE(view->currentPage(), 3);
    QCOMPARE(view->pageCount(), 6);
    // Drawn again from the new state.
    QTRY_VERIFY_WITH_TIMEOUT(view->hasImage(), 10000);
    // Without this the refresh from the reversal would satisfy the next wait, and the checks could
    // run before the undo has reached the view.
    refreshed.clear();
    QVERIFY(m_window->undo());
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() > 0, 10000);
    QCOMPARE(view->currentPage(), 3);
    // The window's idea of the current page has to survive the change of pages too, and not only
    // the view's.
    QCOMPARE(m_window->currentPage(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(view->hasImage(), 10000);
}

FOLIO_TEST_MAIN(tst_PageView)
#include "tst_pageview.moc"
