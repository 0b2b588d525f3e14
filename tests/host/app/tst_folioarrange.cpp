// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliomainwindow.h"

#include "foliotest.h"
#include "kmodaldialoghelper.h"
#include "kmoduleloader.h"
#include "kpageactions.h"
#include "kpagearranger.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kthumbnaillistmodel.h"
#include "kuidriver.h"
#include "kxthumbnailview.h"

#include <QAction>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Holds a worker at a chosen point until released (at most 20 s, so nothing hangs).
class Gate
{
public:
    // The first caller waits here and later callers pass straight through, so a hook that runs
    // once per unit of work stops the worker a single time. Nothing resets the gate, which makes
    // it good for one hold per object.
    void hold()
    {
        // The atomic exchange picks one winner even if two threads arrive together: it returns
        // false to the first and true to the rest.
        if (m_held.exchange(true))
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is tested before sleeping, so a release() that came earlier is not lost,
        // and a spurious wake-up goes back to waiting. On a timeout the worker simply carries on.
        m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
    }
    // Stays true after release(), so a poller that must act once needs a flag of its own. Reading
    // the atomic takes no lock, so the window's thread can poll it while the worker waits.
    bool isHeld() const { return m_held; }
    void release()
    {
        // The flag changes under the mutex the waiter tests it with. Without that, the
        // notification could fall between the waiter's test and its sleep, and the worker would
        // sit out the full timeout.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

private:
    std::atomic<bool> m_held{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex, unlike m_held, which is atomic and read without it.
    bool m_released = false;
};

} // namespace

// Arranging pages by hand in folio's window, offscreen, through the automation driver: drags of
// thumbnails (in the window and from another window), the keys, cut and paste, rotation,
// extraction and duplication. Every result is read back from a saved file with pdftotext and
// qpdf, and undone.
class tst_FolioArrange : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs this and cleanup() around each data row too, so every row starts with a new
    // window and an unedited document.
    void init();
    void cleanup();

    void positionsOfArrangedPages_data();
    void positionsOfArrangedPages();
    void dragDataRoundTrips();
    void draggingPagesMovesThem();
    void dragShowsWhereThePagesGoAndScrolls();
    void keysAndMenusArrangeTheSelection_data();
    void keysAndMenusArrangeTheSelection();
    void escapeForgetsTheCut();
    void rotationReachesTheSavedFile_data();
    void rotationReachesTheSavedFile();
    void extractWritesJustTheSelection();
    void extractRefusesTheOpenFile();
    void extractAsksWhereToWrite();
    void draggingToAnotherWindowCopies_data();
    void draggingToAnotherWindowCopies();
    void newWindowOpensAnother();
    void moduleCommandsRunInTheirOwnWindow();
    void arrangingWaitsForOtherWork_data();
    void arrangingWaitsForOtherWork();
    void forbiddenAssemblyRefusesArranging();
    void commandsNeedADocumentAndASelection();

private:
    QString numbered(int pages, const QString& prefix = QString());
    // Every page's text, one entry a page, as pdftotext reads it (pages split at form feeds).
    static QStringList pageTexts(const QString& file);
    static QStringList saveAndRead(KFolioMainWindow* window, const QString& path);
    static QStringList titles(const QVector<int>& oneBased, const QString& prefix = "Page ");
    static QVector<int> rotations(const QString& file);
    QPoint thumbnailPoint(KFolioMainWindow* window, int page, bool rightHalf) const;

    // Shared by all tests of the run. Output names such as undone.pdf are used again by later
    // tests and rows, which overwrite them; the input files get unique names through m_serial.
    QTemporaryDir m_dir;
    std::unique_ptr<KFolioMainWindow> m_window;
    // Counts the files numbered() has named, so no test gets the path of an earlier test's
    // document.
    int m_serial = 0;
};

// pdftotext and qpdf are needed to read results back. If one is missing, the failure here stops
// the whole run instead of showing up as odd page texts in each test.
void tst_FolioArrange::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty());
}

// Opens a fresh six-page document whose pages read "Page 1" to "Page 6". Selections and positions
// in the tests are zero-based while titles() takes one-based numbers, so selectPages({1, 2})
// selects the pages that read "Page 2" and "Page 3".
void tst_FolioArrange::init()
{
    m_window = std::make_unique<KFolioMainWindow>();
    m_window->setInteractive(false);
    m_window->setRemembersRecentFiles(false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY2(m_window->openFile(numbered(6)), qPrintable(m_window->lastError()));
}

void tst_FolioArrange::cleanup()
{
    // Dialogs that a failed test left open are closed while the window still exists; only then is
    // the window destroyed.
    KUiDriver::closeModals();
    m_window.reset();
}

// Writes a document with a title on each page and returns its path, or an empty string when
// writing fails. With the prefix "Other" and 3 pages the titles are "Other 1" to "Other 3", so
// pages from two documents can be told apart after a copy.
QString tst_FolioArrange::numbered(int pages, const QString& prefix)
{
    // The first call of a run as numbered(6) gives doc6-1.pdf; a second one as numbered(3,
    // "Other") gives Other-doc3-2.pdf.
    const QString path = m_dir.filePath(QStringLiteral("%1doc%2-%3.pdf")
                                            .arg(prefix.isEmpty() ? QString() : prefix + '-')
                                            .arg(pages)
                                            .arg(++m_serial));
    if (prefix.isEmpty()) {
        if (!KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(595, 842)))
            return QString();
        return path;
    }
    QVector<KPdfFixtures::Page> list(pages);
    for (int i = 0; i < pages; ++i)
        list[i].title = QStringLiteral("%1 %2").arg(prefix).arg(i + 1);
    return KPdfFixtures::writePdf(path, list) ? path : QString();
}

QStringList tst_FolioArrange::pageTexts(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    // A failure comes back as a one-entry list, so the comparison in the calling test fails and
    // prints the reason in place of the pages.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {QStringLiteral("pdftotext failed")};
    // pdftotext ends each page with a form feed, so the split leaves one empty piece at the end.
    // Just that piece is dropped: "A\f\f" splits into "A", "" and "", and the result still counts
    // two pages, the second one blank.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    // Line breaks and runs of spaces around the title depend on the layout; collapsing them leaves
    // plain "Page 1" to compare.
    for (QString& page : pages)
        page = page.simplified();
    return pages;
}

// Saves through the window, lets qpdf check the file's structure and then reads the page texts. An
// error in either step is returned as the list's one entry. The window's document takes the new
// name but keeps its undo steps, which is why tests can call undo() after this.
QStringList tst_FolioArrange::saveAndRead(KFolioMainWindow* window, const QString& path)
{
    if (!window->saveAs(path))
        return {QStringLiteral("not saved: ") + window->lastError()};
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // qpdf exits with a code other than 0 for warnings as well as errors, so a file it merely
    // warns about fails too.
    if (!check.waitForFinished(30000) || check.exitCode() != 0)
        return {QStringLiteral("qpdf --check failed")};
    return pageTexts(path);
}

// Builds the expected texts: {1, 4} gives "Page 1" and "Page 4". The prefix has to bring its own
// trailing space.
QStringList tst_FolioArrange::titles(const QVector<int>& oneBased, const QString& prefix)
{
    QStringList out;
    for (int page : oneBased)
        out << prefix + QString::number(page);
    return out;
}

// Each page's own /Rotate, as qpdf reads the file (0 when the page has none).
QVector<int> tst_FolioArrange::rotations(const QString& file)
{
    QProcess p;
    // Two sections are needed: "pages" gives the page order with each page's object reference, and
    // "qpdf" holds the objects themselves.
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=pages"),
                                     QStringLiteral("--json-key=qpdf"), file});
    // The single -1 can't match an expected list of six angles, so a failed qpdf run fails the
    // comparison.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {-1};
    const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    // In qpdf's JSON the "qpdf" value is an array of two: a header first, then the map of objects,
    // with keys such as "obj:3 0 R".
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    QVector<int> out;
    for (const QJsonValue& page : json.value(QStringLiteral("pages")).toArray()) {
        const QString ref = page.toObject().value(QStringLiteral("object")).toString();
        const QJsonObject dict = objects.value(QStringLiteral("obj:") + ref)
                                     .toObject()
                                     .value(QStringLiteral("value"))
                                     .toObject();
        // An angle inherited from a parent node of the page tree is not looked up, so it would
        // read as 0 here.
        out << dict.value(QStringLiteral("/Rotate")).toInt(0);
    }
    return out;
}

// A point on a thumbnail (zero-based page), in the list's viewport.
QPoint tst_FolioArrange::thumbnailPoint(KFolioMainWindow* window, int page, bool rightHalf) const
{
    // Scrolling comes first because visualRect() is relative to the viewport and changes with the
    // scroll position. For the same reason a point holds only until the list scrolls again.
    QListView* list = window->thumbnailList();
    list->scrollTo(list->model()->index(page, 0));
    const QRect rect = list->visualRect(list->model()->index(page, 0));
    // Six pixels inside the edge still hits the thumbnail. The half decides the drop position: on
    // page index 2 the left half means position 2, in front of it, and the right half means
    // position 3, behind it.
    return QPoint(rightHalf ? rect.right() - 6 : rect.left() + 6, rect.center().y());
}

// A position is a gap in the order before the move, from 0 in front of the first page to the page
// count behind the last. The pages land together at the gap less the number of moved pages that
// stood before it.
void tst_FolioArrange::positionsOfArrangedPages_data()
{
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<int>("position");
    QTest::addColumn<QVector<int>>("after");
    // Both moved pages stand before gap 5, so they land from 5 - 2 = 3 on, at 3 and 4.
    QTest::addRow("forward") << QVector<int>{1, 2} << 5 << QVector<int>{3, 4};
    QTest::addRow("backward") << QVector<int>{4, 5} << 0 << QVector<int>{0, 1};
    // Only page 0 stands before gap 2, so the block starts at 2 - 1 = 1 and the scattered pages
    // close up to 1, 2, 3.
    QTest::addRow("scattered") << QVector<int>{0, 3, 5} << 2 << QVector<int>{1, 2, 3};
    // Page 2 stands before gap 3, so the block starts at 3 - 1 = 2, where it already is: a drop
    // inside the block changes nothing.
    QTest::addRow("inside the block") << QVector<int>{2, 3} << 3 << QVector<int>{2, 3};
    // With six pages gap 6 is the end; taking page 0 out moves the landing place to 6 - 1 = 5.
    QTest::addRow("to the end") << QVector<int>{0} << 6 << QVector<int>{5};
}

void tst_FolioArrange::positionsOfArrangedPages()
{
    QFETCH(QVector<int>, pages);
    QFETCH(int, position);
    QFETCH(QVector<int>, after);
    QCOMPARE(KPageArranger::movedTo(pages, position), after);
    // A block already at the edge it would step towards gets -1, meaning there is no move to make;
    // the last case below is the same at the bottom end.
    QCOMPARE(KPageArranger::stepPosition({0, 1}, -1, 6), -1);
    QCOMPARE(KPageArranger::stepPosition({2, 3}, -1, 6), 1);
    // The step down names the gap behind the next page: {2, 3} has to pass page 4, so the gap is 5
    // and the block lands at 5 - 2 = 3. Going up, the gap in front of page 1 is simply 1.
    QCOMPARE(KPageArranger::stepPosition({2, 3}, 1, 6), 5);
    QCOMPARE(KPageArranger::stepPosition({4, 5}, 1, 6), -1);
    // Each copy stands right behind its original, and earlier copies push later ones along: the
    // copy of 1 is at 2, while that of 3 is at 3 + 1 + 1 = 5.
    QCOMPARE(KPageArranger::duplicatesOf({1, 3}), (QVector<int>{2, 5}));
}

void tst_FolioArrange::dragDataRoundTrips()
{
    KPageDragData data;
    data.process = QCoreApplication::applicationPid();
    data.document = m_window->documentKey();
    // Out of order on purpose: the data comes back sorted, so pages keep their document order
    // however they were selected.
    data.pages = {4, 1, 2};
    std::unique_ptr<QMimeData> mime(data.toMimeData());
    const KPageDragData back = KPageDragData::fromMimeData(mime.get());
    QVERIFY(back.isValid());
    QCOMPARE(back.document, data.document);
    QCOMPARE(back.pages, (QVector<int>{1, 2, 4}));
    // Plain text that looks like a page list must not pass for dragged pages.
    QMimeData other;
    other.setText(QStringLiteral("1,2"));
    QVERIFY(!KPageDragData::fromMimeData(&other).isValid());
}

// Pages 2-3 dragged onto the right half of page 5: 1,4,5,2,3,6; Undo puts 1-6 back.
void tst_FolioArrange::draggingPagesMovesThem()
{
    m_window->selectPages({1, 2});
    QWidget* viewport = m_window->thumbnailList()->viewport();
    // The spy has to exist before the drag, since the refresh may come while the drag is still
    // running.
    QSignalSpy refreshed(m_window.get(), &KFolioMainWindow::pagesRefreshed);
    KUiDriver driver(10000);
    // The press lands on a selected thumbnail, so the whole selection is dragged. The drop on the
    // right half of page index 4 means gap 5.
    QVERIFY2(driver.drag(viewport, thumbnailPoint(m_window.get(), 1, false), viewport,
                         thumbnailPoint(m_window.get(), 4, true)),
             qPrintable(driver.lastError()));
    // wait() notices only signals that arrive after it is called, so an earlier refresh is looked
    // for first.
    QVERIFY(refreshed.count() > 0 || refreshed.wait(10000));
    // Gap 5 less the two moved pages before it is 3, and the moved pages stay selected at their
    // new places.
    QCOMPARE(m_window->selectedPages(), (QVector<int>{3, 4}));
    QCOMPARE(m_window->document()->undoText(), QStringLiteral("Move pages"));
    QCOMPARE(saveAndRead(m_window.get(), m_dir.filePath(QStringLiteral("dragged.pdf"))),
             titles({1, 4, 5, 2, 3, 6}));
    QVERIFY(m_window->undo());
    QCOMPARE(saveAndRead(m_window.get(), m_dir.filePath(QStringLiteral("undone.pdf"))),
             titles({1, 2, 3, 4, 5, 6}));

    // Saved under another name, the document is still the one its drags come from.
    m_window->selectPages({5});
    QVERIFY2(driver.drag(viewport, thumbnailPoint(m_window.get(), 5, false), viewport,
                         thumbnailPoint(m_window.get(), 0, false)),
             qPrintable(driver.lastError()));
    // Polled, because the move may finish after the drag itself has returned.
    QTRY_COMPARE(m_window->document()->undoText(), QStringLiteral("Move pages"));
    QCOMPARE(saveAndRead(m_window.get(), m_dir.filePath(QStringLiteral("again.pdf"))),
             titles({6, 1, 2, 3, 4, 5}));
}

// While pages hover over the list: the line stands where they would go, and near the bottom
// edge the list scrolls on its own until the pointer leaves the edge.
void tst_FolioArrange::dragShowsWhereThePagesGoAndScrolls()
{
    // Replaces the six-page document, which would leave the list too little to scroll.
    QVERIFY(m_window->openFile(numbered(200)));
    auto* view = m_window->thumbnailView();
    QWidget* viewport = view->viewport();
    KPageDragData data;
    data.process = QCoreApplication::applicationPid();
    data.document = m_window->documentKey();
    data.pages = {0};
    std::unique_ptr<QMimeData> mime(data.toMimeData());

    const QPoint onThird = thumbnailPoint(m_window.get(), 2, false);
    // The drag events are made by hand and sent straight to the viewport, so each state between
    // them can be checked without a real drag running. The mime data must outlive them, as the
    // events hold just a pointer to it.
    QDragEnterEvent enter(onThird, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(view->dropIndicatorPosition(), 2);
    QVERIFY(!view->dropIndicatorRect().isNull());
    const QPoint rightOfThird = thumbnailPoint(m_window.get(), 2, true);
    QDragMoveEvent move(rightOfThird, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QCOMPARE(view->dropIndicatorPosition(), 3);

    const int before = view->verticalScrollBar()->value();
    // Four pixels above the bottom edge is inside the zone that starts the scrolling.
    const QPoint nearBottom(viewport->width() / 2, viewport->height() - 4);
    QDragMoveEvent edge(nearBottom, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &edge);
    // 1 means scrolling down and 0 standing still.
    QCOMPARE(view->autoScrollDirection(), 1);
    // No further event is sent while this waits, so the movement can only come from the view's own
    // scrolling.
    QTRY_VERIFY_WITH_TIMEOUT(view->verticalScrollBar()->value() > before + 50, 5000);
    // Leaving must end both effects: the scrolling stops and the line goes, which reads as
    // position -1.
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    QCOMPARE(view->autoScrollDirection(), 0);
    QCOMPARE(view->dropIndicatorPosition(), -1);
}

// "select", "current" and "selectedAfter" are zero-based; "pages" lists the one-based titles
// expected in the saved file. The action is "key:Up", "key:Down", "cutpaste" or the spy name of an
// action to trigger.
void tst_FolioArrange::keysAndMenusArrangeTheSelection_data()
{
    QTest::addColumn<QVector<int>>("select");
    QTest::addColumn<int>("current");    // -1: the first selected
    QTest::addColumn<QString>("action"); // a key action's or a menu action's spy name
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<QVector<int>>("selectedAfter");
    QTest::addColumn<QString>("undoText");
    // Page index 2 steps to gap 1, so "Page 3" comes in front of "Page 2" and is selected at index
    // 1.
    QTest::addRow("Ctrl+Up") << QVector<int>{2} << -1 << "key:Up" << QVector<int>{1, 3, 2, 4, 5, 6}
                             << QVector<int>{1} << "Move pages";
    QTest::addRow("Ctrl+Down") << QVector<int>{1, 2} << -1 << "key:Down"
                               << QVector<int>{1, 4, 2, 3, 5, 6} << QVector<int>{2, 3}
                               << "Move pages";
    // Pages 5 and 6 are cut and pasted in front of index 1. Both stood behind that gap, so they
    // land at 1 and 2.
    QTest::addRow("cut and paste")
        << QVector<int>{4, 5} << 1 << "cutpaste" << QVector<int>{1, 5, 6, 2, 3, 4}
        << QVector<int>{1, 2} << "Move pages";
    // The copies land at 2 and 5, as duplicatesOf({1, 3}) works out, and the selection goes to the
    // copies and not to the originals.
    QTest::addRow("duplicate") << QVector<int>{1, 3} << -1 << "FolioActionDuplicate"
                               << QVector<int>{1, 2, 2, 3, 4, 4, 5, 6} << QVector<int>{2, 5}
                               << "Duplicate pages";
    QTest::addRow("duplicate from the thumbnails' menu")
        << QVector<int>{5} << -1 << "FolioThumbActionDuplicate" << QVector<int>{1, 2, 3, 4, 5, 6, 6}
        << QVector<int>{6} << "Duplicate pages";
}

void tst_FolioArrange::keysAndMenusArrangeTheSelection()
{
    QFETCH(QVector<int>, select);
    QFETCH(int, current);
    QFETCH(QString, action);
    QFETCH(QVector<int>, pages);
    QFETCH(QVector<int>, selectedAfter);
    QFETCH(QString, undoText);

    m_window->selectPages(select);
    m_window->setCurrentPage(select.first());
    QListView* list = m_window->thumbnailList();
    // Key presses depend on the list having the focus, and the focus may arrive a little later,
    // hence the wait.
    list->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(list->hasFocus());
    KUiDriver driver;
    if (action.startsWith(QLatin1String("key:"))) {
        const int key = action == QLatin1String("key:Up") ? Qt::Key_Up : Qt::Key_Down;
        QVERIFY(driver.pressKey(list, QString(), key, Qt::ControlModifier));
    } else if (action == QLatin1String("cutpaste")) {
        QVERIFY(driver.pressKey(list, QString(), Qt::Key_X, Qt::ControlModifier));
        // Cutting just marks the pages: they stay in the document, shown through CutRole, until
        // the paste moves them.
        QCOMPARE(m_window->cutPages(), select);
        QVERIFY(m_window->thumbnailModel()
                    ->index(select.first())
                    .data(KThumbnailListModel::CutRole)
                    .toBool());
        // The place to paste before: clicked as a user does, which selects it.
        m_window->selectPages({current});
        m_window->setCurrentPage(current);
        QVERIFY(driver.pressKey(list, QString(), Qt::Key_V, Qt::ControlModifier));
    } else {
        QAction* found = nullptr;
        for (QAction* a : m_window->findChildren<QAction*>())
            if (KUiDriver::spyName(a) == action)
                found = a;
        QVERIFY2(found, qPrintable(action));
        QVERIFY(found->isEnabled());
        found->trigger();
    }
    // The selection is set once the change is done, which may be after the key press or trigger
    // returns.
    QTRY_COMPARE(m_window->selectedPages(), selectedAfter);
    QCOMPARE(m_window->document()->undoText(), undoText);
    // A paste uses up the cut, so the same pages can't be pasted a second time.
    QVERIFY(m_window->cutPages().isEmpty());
    QCOMPARE(saveAndRead(m_window.get(), m_dir.filePath(QStringLiteral("arranged.pdf"))),
             titles(pages));
    // One undo takes back the whole command, however many pages it touched.
    QVERIFY(m_window->undo());
    QCOMPARE(saveAndRead(m_window.get(), m_dir.filePath(QStringLiteral("undone.pdf"))),
             titles({1, 2, 3, 4, 5, 6}));
}

void tst_FolioArrange::escapeForgetsTheCut()
{
    m_window->selectPages({2, 3});
    QListView* list = m_window->thumbnailList();
    list->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(list->hasFocus());
    KUiDriver driver;
    QVERIFY(driver.pressKey(list, QString(), Qt::Key_X, Qt::ControlModifier));
    QCOMPARE(m_window->cutPages(), (QVector<int>{2, 3}));
    // Paste follows the cut: it is on while pages are marked and off again once Escape has cleared
    // them.
    QVERIFY(m_window->arrangeAction(KArrangeCommand::Paste)->isEnabled());
    QVERIFY(driver.pressKey(list, QString(), Qt::Key_Escape));
    QVERIFY(m_window->cutPages().isEmpty());
    QVERIFY(!m_window->thumbnailModel()->index(2).data(KThumbnailListModel::CutRole).toBool());
    QVERIFY(!m_window->arrangeAction(KArrangeCommand::Paste)->isEnabled());
    // Nothing was moved.
    QVERIFY(!m_window->document()->canUndo());
}

// The expected angles stand one per page in document order; with indices 1 and 3 selected, the
// second and fourth entries change.
void tst_FolioArrange::rotationReachesTheSavedFile_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("times");
    QTest::addColumn<QVector<int>>("rotations");
    QTest::addRow("clockwise") << "FolioActionRotateClockwise" << 1
                               << QVector<int>{0, 90, 0, 90, 0, 0};
    QTest::addRow("counter-clockwise")
        << "FolioActionRotateCounterClockwise" << 1 << QVector<int>{0, 270, 0, 270, 0, 0};
    QTest::addRow("twice clockwise")
        << "FolioActionRotateClockwise" << 2 << QVector<int>{0, 180, 0, 180, 0, 0};
}

void tst_FolioArrange::rotationReachesTheSavedFile()
{
    QFETCH(QString, action);
    QFETCH(int, times);
    QFETCH(QVector<int>, rotations);
    m_window->selectPages({1, 3});
    QAction* rotate = nullptr;
    for (QAction* a : m_window->findChildren<QAction*>())
        if (KUiDriver::spyName(a) == action)
            rotate = a;
    QVERIFY(rotate);
    for (int i = 0; i < times; ++i) {
        QVERIFY(rotate->isEnabled());
        rotate->trigger();
        QTRY_COMPARE(m_window->document()->undoText(), QStringLiteral("Rotate pages"));
    }
    QCOMPARE(m_window->selectedPages(), (QVector<int>{1, 3}));
    const QString saved = m_dir.filePath(QStringLiteral("rotated.pdf"));
    QCOMPARE(saveAndRead(m_window.get(), saved), titles({1, 2, 3, 4, 5, 6}));
    QVector<int> normalized;
    // The local column variable hides the member function of the same name, hence the qualified
    // call. The formula brings any angle into 0 to 359: -90 becomes (-90 + 360) % 360 = 270, so
    // either way of writing a quarter turn to the left matches.
    for (int r : tst_FolioArrange::rotations(saved))
        normalized << ((r % 360) + 360) % 360;
    QCOMPARE(normalized, rotations);
    // Each trigger made an undo step of its own, so two turns take two undos.
    for (int i = 0; i < times; ++i)
        QVERIFY(m_window->undo());
    const QString undone = m_dir.filePath(QStringLiteral("unrotated.pdf"));
    QCOMPARE(saveAndRead(m_window.get(), undone), titles({1, 2, 3, 4, 5, 6}));
    // The parentheses matter: they make six zeros, while braces would make the two-entry list 6,
    // 0.
    QCOMPARE(tst_FolioArrange::rotations(undone), (QVector<int>(6, 0)));
}

void tst_FolioArrange::extractWritesJustTheSelection()
{
    const QString source = m_window->document()->filePath();
    m_window->selectPages({1, 3, 4});
    const QString out = m_dir.filePath(QStringLiteral("extract.pdf"));
    // With a path given there is no question to answer, so this works with the window not
    // interactive.
    QVERIFY2(m_window->extractSelection(out), qPrintable(m_window->lastError()));
    QCOMPARE(pageTexts(out), titles({2, 4, 5}));
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitCode(), 0);
    // The document stays as it was.
    QCOMPARE(m_window->document()->pageCount(), 6);
    // Extracting reads the document without editing it: no modified mark, no undo step, and,
    // unlike Save As, the document keeps its own path.
    QVERIFY(!m_window->document()->isModified());
    QVERIFY(!m_window->document()->canUndo());
    QCOMPARE(m_window->document()->filePath(), source);
    QCOMPARE(pageTexts(source), titles({1, 2, 3, 4, 5, 6}));
}

// Writing the selection over the open document would destroy its other pages. The refusal has to
// come before anything is written, so the source is read back at the end.
void tst_FolioArrange::extractRefusesTheOpenFile()
{
    const QString source = m_window->document()->filePath();
    m_window->selectPages({0});
    QSignalSpy errors(m_window.get(), &KFolioMainWindow::errorOccurred);
    QVERIFY(!m_window->extractSelection(source));
    // One refusal makes one report, and its text names the file concerned.
    QCOMPARE(errors.count(), 1);
    QVERIFY2(m_window->lastError().contains(QFileInfo(source).fileName()),
             qPrintable(m_window->lastError()));
    QCOMPARE(pageTexts(source), titles({1, 2, 3, 4, 5, 6}));
}

// From the menu the window asks where to write, as Save As does, suggesting a name beside the
// document.
void tst_FolioArrange::extractAsksWhereToWrite()
{
    // init() turned this off; the file dialog is shown only when the window may ask.
    m_window->setInteractive(true);
    m_window->selectPages({2, 5});
    const QString out = m_dir.filePath(QStringLiteral("asked.pdf"));
    QString suggested;
    // Set up before the trigger, because the trigger does not return until the modal dialog has
    // closed. The handler runs while the dialog is open, and done() is checked afterwards.
    KModalDialogHelper ask(QStringLiteral("FolioFileDialog"), [&](QWidget* dialog, KUiDriver&) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files)
            return;
        suggested = files->selectedFiles().value(0);
        // Typed into the name field (selectFile() leaves a field that has the focus alone).
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        name->setText(out);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");
    });
    m_window->arrangeAction(KArrangeCommand::Extract)->trigger();
    QVERIFY(ask.done());
    // completeBaseName() drops just the last suffix, so doc6-7.pdf suggests "doc6-7
    // (extract).pdf".
    QCOMPARE(QFileInfo(suggested).fileName(),
             QFileInfo(m_window->document()->filePath()).completeBaseName() +
                 QStringLiteral(" (extract).pdf"));
    QVERIFY2(QFileInfo::exists(out), qPrintable(m_window->lastError()));
    QCOMPARE(pageTexts(out), titles({3, 6}));
    QVERIFY(!m_window->document()->isModified());
}

void tst_FolioArrange::draggingToAnotherWindowCopies_data()
{
    QTest::addColumn<QVector<int>>("select");
    QTest::addColumn<int>("onto"); // zero-based page of the target under the drop
    QTest::addColumn<bool>("rightHalf");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QVector<int>>("selectedAfter");
    // The right half of the first page is gap 1, so the two copies land at 1 and 2 and are
    // selected there.
    QTest::addRow("two pages after the first")
        << QVector<int>{1, 2} << 0 << true
        << QStringList{"Other 1", "Page 2", "Page 3", "Other 2", "Other 3"} << QVector<int>{1, 2};
    QTest::addRow("one page in front")
        << QVector<int>{5} << 0 << false << QStringList{"Page 6", "Other 1", "Other 2", "Other 3"}
        << QVector<int>{0};
    // Gap 3 is the end of the three-page target. The scattered pages arrive side by side in their
    // document order, at 3 and 4.
    QTest::addRow("scattered pages at the end")
        << QVector<int>{0, 4} << 2 << true
        << QStringList{"Other 1", "Other 2", "Other 3", "Page 1", "Page 5"} << QVector<int>{3, 4};
}

// Pages dragged from one window onto another's thumbnails are copied there (one undo step);
// the window they came from keeps them.
void tst_FolioArrange::draggingToAnotherWindowCopies()
{
    QFETCH(QVector<int>, select);
    QFETCH(int, onto);
    QFETCH(bool, rightHalf);
    QFETCH(QStringList, pages);
    QFETCH(QVector<int>, selectedAfter);

    // The windows are placed side by side so that neither covers the point where the other is
    // pressed or dropped on.
    m_window->move(0, 0);
    KFolioMainWindow other;
    other.setInteractive(false);
    other.setRemembersRecentFiles(false);
    other.resize(700, 600);
    other.move(m_window->frameGeometry().right() + 40, 0);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(other.openFile(numbered(3, QStringLiteral("Other"))));

    m_window->selectPages(select);
    QSignalSpy refreshed(&other, &KFolioMainWindow::pagesRefreshed);
    KUiDriver driver(10000);
    QVERIFY2(driver.drag(m_window->thumbnailList()->viewport(),
                         thumbnailPoint(m_window.get(), select.first(), false),
                         other.thumbnailList()->viewport(),
                         thumbnailPoint(&other, onto, rightHalf)),
             qPrintable(driver.lastError()));
    QVERIFY(refreshed.count() > 0 || refreshed.wait(10000));
    QCOMPARE(other.document()->undoText(), QStringLiteral("Copy pages"));
    QCOMPARE(other.selectedPages(), selectedAfter);
    QCOMPARE(saveAndRead(&other, m_dir.filePath(QStringLiteral("copied.pdf"))), pages);
    // The source is neither changed nor shortened: between windows pages are copied, while within
    // one they move.
    QVERIFY(!m_window->document()->isModified());
    QCOMPARE(m_window->document()->pageCount(), 6);
    // All copied pages go with a single undo in the target window.
    QVERIFY(other.undo());
    QCOMPARE(saveAndRead(&other, m_dir.filePath(QStringLiteral("uncopied.pdf"))),
             (QStringList{"Other 1", "Other 2", "Other 3"}));
}

void tst_FolioArrange::newWindowOpensAnother()
{
    QAction* action = m_window->newWindowAction();
    QVERIFY(action);
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    // Counts visible main windows only, leaving out menus, dialogs and hidden windows. The count
    // of 1 below also needs the windows of earlier tests to be gone.
    const auto windows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<KFolioMainWindow*>(w) && w->isVisible() ? 1 : 0;
        return n;
    };
    QCOMPARE(windows(), 1);
    action->trigger();
    QTRY_COMPARE(windows(), 2);
    KFolioMainWindow* second = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<KFolioMainWindow*>(w); window && window != m_window.get())
            second = window;
    QVERIFY(second);
    QVERIFY(!second->hasDocument());
    // A closed extra window deletes itself, possibly a little later through the event loop. The
    // guard turns null then, whereas the raw pointer would dangle.
    QPointer<KFolioMainWindow> guard(second);
    QVERIFY(second->close());
    QTRY_VERIFY(!guard);
}

void tst_FolioArrange::commandsNeedADocumentAndASelection()
{
    // True only when the command is on in both places, the window's action and its counterpart for
    // the thumbnails.
    const auto enabled = [this](KArrangeCommand command) {
        return m_window->arrangeAction(command)->isEnabled() &&
               m_window->arrangeThumbnailAction(command)->isEnabled();
    };
    m_window->selectPages({});
    QVERIFY(!enabled(KArrangeCommand::RotateClockwise));
    QVERIFY(!enabled(KArrangeCommand::Extract));
    m_window->selectPages({2});
    QVERIFY(enabled(KArrangeCommand::RotateClockwise));
    QVERIFY(enabled(KArrangeCommand::Duplicate));
    // Index 2 has pages in front of it, so there is room to move up.
    QVERIFY(enabled(KArrangeCommand::MoveUp));
    QVERIFY(!enabled(KArrangeCommand::Paste)); // nothing cut
    // Listed in the Page menu and the thumbnails' menu.
    const QMenu* menu = m_window->thumbnailMenu();
    QVERIFY(menu->actions().contains(m_window->arrangeThumbnailAction(KArrangeCommand::Extract)));
    bool inPageMenu = false;
    // An entry of the menu bar may have no menu, so the pointer is tested before its actions are
    // searched.
    for (QAction* top : m_window->menuBar()->actions())
        if (top->menu() &&
            top->menu()->actions().contains(m_window->arrangeAction(KArrangeCommand::Duplicate)))
            inPageMenu = true;
    QVERIFY(inPageMenu);
    m_window->closeDocument();
    // Runs through the whole command table, so a command added there is covered too; the row's spy
    // name tells which one failed.
    for (const KFolioArrangeCommand& row : KFolioCommands::arrange())
        QVERIFY2(!enabled(row.command), row.spyName);
}

// Two windows with the module: each page command works on the document of the window it was
// started from, whichever window was made last.
void tst_FolioArrange::moduleCommandsRunInTheirOwnWindow()
{
    const QString module = foliotest::binDirectory() + QStringLiteral("/libfolioshift.so");
    QVERIFY2(m_window->loadModule(module), qPrintable(m_window->moduleLoader()->errorString()));
    KFolioMainWindow* second = m_window->openNewWindow();
    QVERIFY(second);
    QPointer<KFolioMainWindow> guard(second);
    // A failed check returns from the test early. The guard then deletes the second window, unless
    // it is already gone and the QPointer is null.
    const auto closeSecond = qScopeGuard([&] {
        if (guard)
            delete guard.data();
    });
    // The new window has the module without loadModule() being called on it.
    QVERIFY(second->isModuleLoaded());
    second->setInteractive(false);
    QVERIFY(QTest::qWaitForWindowExposed(second));
    QVERIFY(second->openFile(numbered(3, QStringLiteral("Other"))));

    // With nothing selected the whole document is reversed. The confirmation dialog blocks the
    // trigger, so its helper is made first and presses the button; the result is true once the
    // dialog was answered and the pages were refreshed.
    const auto reverse = [](KFolioMainWindow* window) {
        window->selectPages({});
        QSignalSpy refreshed(window, &KFolioMainWindow::pagesRefreshed);
        KModalDialogHelper confirm(QStringLiteral("KLiteContentDlg"),
                                   [](QWidget* dialog, KUiDriver& driver) {
                                       driver.click(dialog, QStringLiteral("liteButton0"));
                                   });
        window->pageAction(KActionReversePages)->trigger();
        return confirm.done() && (refreshed.count() > 0 || refreshed.wait(10000));
    };
    QVERIFY(reverse(m_window.get()));
    QCOMPARE(saveAndRead(m_window.get(), m_dir.filePath(QStringLiteral("first.pdf"))),
             titles({6, 5, 4, 3, 2, 1}));
    // The second window was made last, yet the command started in the first must leave its
    // document alone.
    QVERIFY(!second->document()->isModified());
    QVERIFY(reverse(second));
    QCOMPARE(saveAndRead(second, m_dir.filePath(QStringLiteral("second.pdf"))),
             (QStringList{"Other 3", "Other 2", "Other 1"}));
    QVERIFY(!m_window->document()->canRedo());
    // Saved once more after the second window's turn, to show that its command did not reach back
    // into this document.
    QCOMPARE(saveAndRead(m_window.get(), m_dir.filePath(QStringLiteral("first-again.pdf"))),
             titles({6, 5, 4, 3, 2, 1}));
}

void tst_FolioArrange::arrangingWaitsForOtherWork_data()
{
    QTest::addColumn<bool>("duringMove"); // else during a save
    QTest::addRow("during a save") << false;
    QTest::addRow("during a move") << true;
}

// While a save or a move runs on its worker the window goes on (its timers fire), the arranging
// commands are off and refused, and so are drops of pages, undo and a second save; afterwards
// the work has its result and the commands are back.
void tst_FolioArrange::arrangingWaitsForOtherWork()
{
    QFETCH(bool, duringMove);
    KPdfHostDocument* document = m_window->document();
    // Declared before the scope guard, so it is destroyed after it: the hooks that refer to the
    // gate are removed while it still exists.
    Gate gate;
    if (duringMove)
        document->setOperationUnitHookForTesting([&gate](int, int) { gate.hold(); });
    else
        document->setHoldHookForTesting([&gate] { gate.hold(); });
    // Runs on an early return as well. The release comes first, so a worker still held can finish
    // before its hook is taken away.
    const auto unhook = qScopeGuard([&] {
        gate.release();
        document->setOperationUnitHookForTesting({});
        document->setHoldHookForTesting({});
    });
    m_window->selectPages({0});

    // The probe only records what it sees; the checks come after the work has ended, since a
    // failed check inside the callback would return from the callback and not from the test.
    struct Seen
    {
        bool checked = false;
        bool actionsOff = false;
        bool moveRefused = false;
        QString moveError;
        bool dropRefused = false;
        bool undoRefused = false;
        bool saveRefused = false;
    } seen;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        // Ticks before the worker reaches the gate have nothing to look at, and ticks after the
        // first look must not repeat it, as isHeld() stays true.
        if (seen.checked || !gate.isHeld())
            return;
        // Set before the calls below, so that a tick arriving during one of them returns at once.
        seen.checked = true;
        seen.actionsOff =
            !m_window->arrangeAction(KArrangeCommand::RotateClockwise)->isEnabled() &&
            !m_window->arrangeThumbnailAction(KArrangeCommand::Duplicate)->isEnabled();
        // Moving the first page to the end would be a real change, so a refusal can't be mistaken
        // for a move with nothing to do.
        seen.moveRefused = !m_window->movePages({0}, 6);
        seen.moveError = m_window->lastError();
        KPageDragData data;
        data.process = QCoreApplication::applicationPid();
        data.document = m_window->documentKey();
        data.pages = {0};
        std::unique_ptr<QMimeData> mime(data.toMimeData());
        // The data names this window's own document and an existing page, so it is the running
        // work that makes the list turn it down.
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, mime.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(m_window->thumbnailList()->viewport(), &enter);
        seen.dropRefused = !enter.isAccepted();
        seen.undoRefused = !m_window->undo();
        seen.saveRefused = !m_window->saveAs(m_dir.filePath(QStringLiteral("second.pdf")));
        // Let go only after the last look; from here the worker finishes and the call that started
        // it returns.
        gate.release();
    });
    probe.start(5);
    // Returns when the work is done. Meanwhile the window's events go on being handled, which is
    // what lets the probe fire.
    const bool done = duringMove ? m_window->movePages({1, 2}, 5)
                                 : m_window->saveAs(m_dir.filePath(QStringLiteral("saving.pdf")));
    probe.stop();
    QVERIFY2(done, qPrintable(m_window->lastError()));
    // Tells a probe that never ran from one that ran and found something allowed; both would leave
    // flags at false.
    QVERIFY(seen.checked);
    QVERIFY(seen.actionsOff);
    QVERIFY(seen.moveRefused);
    QVERIFY2(!seen.moveError.isEmpty(), "the refusal says why");
    QVERIFY(seen.dropRefused);
    QVERIFY(seen.undoRefused);
    QVERIFY(seen.saveRefused);
    QVERIFY(m_window->arrangeAction(KArrangeCommand::RotateClockwise)->isEnabled());
    // Moving {1, 2} to gap 5 gives 1, 4, 5, 2, 3, 6, and the save leaves the order as it was.
    // Either way no trace of the refused commands shows.
    QCOMPARE(saveAndRead(m_window.get(), m_dir.filePath(QStringLiteral("after.pdf"))),
             duringMove ? titles({1, 4, 5, 2, 3, 6}) : titles({1, 2, 3, 4, 5, 6}));
}

// A file that forbids assembling pages is not arranged, and the window says why.
void tst_FolioArrange::forbiddenAssemblyRefusesArranging()
{
    const QString plain = numbered(4);
    const QString locked = m_dir.filePath(QStringLiteral("locked.pdf"));
    QProcess qpdf;
    // --assemble=n withholds the permission to assemble pages, which covers moving, rotating and
    // inserting them.
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                QStringLiteral("256"), QStringLiteral("--assemble=n"), QStringLiteral("--"), plain,
                locked});
    QVERIFY(qpdf.waitForFinished(30000));
    QCOMPARE(qpdf.exitCode(), 0);
    QVERIFY2(m_window->openFile(locked), qPrintable(m_window->lastError()));
    m_window->selectPages({1});
    QSignalSpy errors(m_window.get(), &KFolioMainWindow::errorOccurred);
    // Index 1 of four pages has room to move up, so the refusal comes from the file's permission
    // and not from the edge of the document.
    QVERIFY(!m_window->moveSelection(-1));
    QVERIFY(!m_window->rotateSelection(90));
    QVERIFY(!m_window->duplicateSelection());
    // One report for each of the three refused commands.
    QCOMPARE(errors.count(), 3);
    QVERIFY2(m_window->lastError().contains(QStringLiteral("locked.pdf")),
             qPrintable(m_window->lastError()));
    QVERIFY(!m_window->document()->canUndo());
    QCOMPARE(m_window->document()->pageCount(), 4);
}

// The test class with its Q_OBJECT is declared in this source file and not in a header, so its moc
// output has to be included here, after the class.
FOLIO_TEST_MAIN(tst_FolioArrange)
#include "tst_folioarrange.moc"
