// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliomainwindow.h"

#include "foliotest.h"
#include "ikapplication.h"
#include "ishelldialog.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "khostapplication.h"
#include "kmainwindowobject.h"
#include "kmergepaneldock.h"
#include "kmergepanelmodel.h"
#include "kmodaldialoghelper.h"
#include "kmoduleloader.h"
#include "kpageactions.h"
#include "kpagerenderqueue.h"
#include "kpageview.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kthumbnaillistmodel.h"
#include "kthumbnailpanemodel.h"
#include "kusagelogdialog.h"
#include "kxapplication.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

// folio's window offscreen: the document in the thumbnail pane and the host, the pane's bindings,
// the merge panel, the page commands' entrances (through a stand-in module), errors and drops.
class tst_FolioWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsEveryPageOfTheDocument();
    void handsTheDocumentToTheHost();
    void selectionReachesThePane_data();
    void selectionReachesThePane();
    void clicksSelectPages();
    void paneSelectionShowsInTheList();
    void currentItemIsTheCurrentPage();
    void focusOfTheListIsTheViewState();
    void drawsVisibleThumbnails();
    void showsTheCurrentPage();
    void largeDocumentDrawsOnlyWhatIsSeen();
    void refreshKeepsThePages();
    void badFileGivesAnError_data();
    void badFileGivesAnError();
    void badFileKeepsTheOpenDocument();
    void closeEmptiesWindowAndHost();
    void mergePanelFollowsItsModel();
    void closingTheMergePanelHidesItsModel();
    void commandsCarryTheirEntrances_data();
    void commandsCarryTheirEntrances();
    void deleteKeyDeletesFromTheShortcutEntrance();
    void shortcutsStartTheirCommands_data();
    void shortcutsStartTheirCommands();
    void thumbnailMenuOffersTheCommands();
    void commandsNeedADocumentAndAModule();
    void missingModuleKeepsTheWindowWorking();
    void droppedPdfIsOpened();
    void droppedOtherFileIsRefused();
    void usageLogListsTheEvents();
    void usageFieldsReadInWords_data();
    void usageFieldsReadInWords();
    void diagnosticsLogShowsWhatWasRecorded();
    void usageEventsGoToTheLogFile();
    void detectedBlankPagesAreMarkedWhileTheQuestionIsOpen();
    void partsCarryTheirSpyNames_data();
    void partsCarryTheirSpyNames();

private:
    static QString sample() { return foliotest::dataFile(QStringLiteral("sample.pdf")); }
    static QVariantMap lastContext() { return qApp->property("fakeModuleContext").toMap(); }
    static int fakeCalls() { return qApp->property("fakeModuleCalls").toInt(); }
    template <class T> T* findBySpyName(const QString& name) const;
    void openSample();
    void dropUrls(const QList<QUrl>& urls, bool* accepted);

    // Built anew by init() and destroyed by cleanup() for each case. A case may reset or replace
    // it on the way.
    std::unique_ptr<KFolioMainWindow> m_window;
    // Set once in initTestCase() and only read afterwards.
    int m_expectedPages = 0;
};

// Searches all descendants of the window, but not the window itself. Null means that no object of
// type T carries the name or that several do, so a check for null also checks that the name is
// unique.
template <class T> T* tst_FolioWindow::findBySpyName(const QString& name) const
{
    T* found = nullptr;
    for (T* object : m_window->findChildren<T*>()) {
        if (object->property("qtspyName").toString() == name) {
            if (found)
                return nullptr; // names must be unique
            found = object;
        }
    }
    return found;
}

// The real module: while it asks whether to delete the blank pages it found, the pane marks
// them with their scores and shows the first; the marks go when the command returns.
void tst_FolioWindow::detectedBlankPagesAreMarkedWhileTheQuestionIsOpen()
{
    QTemporaryDir dir;
    // Indexes count from 0: index 0 gets the title "Page 1", while 30 and 35 keep no title and are
    // the blank pages to be found.
    QVector<KPdfFixtures::Page> pages(40);
    for (int i = 0; i < pages.size(); ++i)
        if (i != 30 && i != 35)
            pages[i].title = QStringLiteral("Page %1").arg(i + 1);
    const QString path = dir.filePath(QStringLiteral("blanks.pdf"));
    QVERIFY(KPdfFixtures::writePdf(path, pages));
    m_window = std::make_unique<KFolioMainWindow>();
    m_window->setInteractive(false);
    QVERIFY2(m_window->loadModule(foliotest::binDirectory() + QStringLiteral("/libfolioshift.so")),
             qPrintable(m_window->moduleLoader()->errorString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_window->openFile(path));

    QVector<int> marked;
    QString tip;
    auto* list = findBySpyName<QListView>(QStringLiteral("FolioThumbnailList"));
    QVERIFY(list);
    bool firstShown = false;
    // triggerCommand() does not return while the question is open, so the helper must be set up
    // first and its callback has to look at the window in the meantime. The callback only stores
    // what it sees: a failing QVERIFY in it would leave just the callback, before the click that
    // ends the dialog.
    KModalDialogHelper ask(QStringLiteral("KLiteContentDlg"), [&](QWidget* d, KUiDriver& driver) {
        marked = m_window->highlightedPages();
        const QModelIndex first = list->model()->index(30, 0);
        tip = first.data(Qt::ToolTipRole).toString();
        // visualRect() uses the viewport's coordinates. An overlap is enough, so a page that is
        // partly scrolled into view counts as shown.
        firstShown = list->viewport()->rect().intersects(list->visualRect(first));
        driver.click(d, QStringLiteral("liteButton2"));
    });
    QVERIFY(m_window->triggerCommand(KActionDeleteBlankPages, KDeleteBlankFromPageTabMenu));
    QVERIFY(ask.done());
    // The values stored while the question was open are compared here. The live list, by contrast,
    // has to be empty again now that the command has returned.
    QCOMPARE(marked, (QVector<int>{30, 35}));
    QVERIFY2(tip.contains(QStringLiteral("0 ppm")), qPrintable(tip));
    QVERIFY(firstShown);
    QVERIFY(m_window->highlightedPages().isEmpty());
}

void tst_FolioWindow::initTestCase()
{
    QVERIFY2(QFile::exists(sample()),
             "tests/data/sample.pdf is missing (tools/mkpdf --sample makes it)");
    // The page count as an independent tool reads it.
    if (!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()) {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), sample()});
        QVERIFY(qpdf.waitForFinished(30000));
        m_expectedPages = qpdf.readAllStandardOutput().trimmed().toInt();
    } else {
        // Without qpdf the count is taken to be 12, the number for which the cases are written.
        m_expectedPages = 12;
    }
    // Page lists and texts such as "Selected: 12 pages (1-12)" depend on this count. A failure in
    // initTestCase() makes QtTest skip the cases, so a changed sample is noticed here and not in
    // many places.
    QCOMPARE(m_expectedPages, 12);
}

void tst_FolioWindow::init()
{
    m_window = std::make_unique<KFolioMainWindow>();
    m_window->setInteractive(false);
    QVERIFY2(m_window->loadModule(QStringLiteral(FOLIO_FAKE_MODULE)),
             qPrintable(m_window->moduleLoader()->errorString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// QtTest calls this after a failed case too, so a window does not live on into the next one. A
// case that has already reset the pointer does no harm, as a second reset does nothing.
void tst_FolioWindow::cleanup()
{
    m_window.reset();
}

// QVERIFY2 returns only from this helper. When opening fails, the failure is recorded, but the
// calling case carries on with its next line.
void tst_FolioWindow::openSample()
{
    QVERIFY2(m_window->openFile(sample()), qPrintable(m_window->lastError()));
}

void tst_FolioWindow::showsEveryPageOfTheDocument()
{
    // The spy has to exist before the file is opened, because the count is read straight
    // afterwards without running the event loop.
    QSignalSpy opened(m_window.get(), &KFolioMainWindow::documentOpened);
    openSample();
    QCOMPARE(opened.count(), 1);
    QVERIFY(m_window->hasDocument());
    QCOMPARE(m_window->document()->GetPageCount(), m_expectedPages);
    QCOMPARE(m_window->thumbnailList()->model()->rowCount(), m_expectedPages);
    QCOMPARE(m_window->pageCountText(), QStringLiteral("12 pages"));
    QVERIFY(m_window->windowTitle().contains(QStringLiteral("sample.pdf")));
    QCOMPARE(m_window->thumbnailList()->viewMode(), QListView::IconMode);
    QCOMPARE(m_window->thumbnailList()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // With uniform sizes QListView need not ask each item for its size, which matters for
    // documents of thousands of pages.
    QVERIFY(m_window->thumbnailList()->uniformItemSizes());
    // Rows count from 0 and labels from 1, so row 11 reads "12".
    QCOMPARE(m_window->thumbnailList()->model()->index(11, 0).data().toString(),
             QStringLiteral("12"));
}

// Follows the path that a module takes: from the global application object to the active document,
// view, frame and main window. Each of them must be the very object that the window holds, not a
// copy or a second wrapper.
void tst_FolioWindow::handsTheDocumentToTheHost()
{
    openSample();
    IKApplication* app = KxApplication::coreApplication();
    QVERIFY(app);
    QCOMPARE(app, static_cast<IKApplication*>(m_window->hostApplication()));

    KComPtr<IKDocument> document;
    QCOMPARE(app->GetActiveDocument(document.put()), S_OK);
    // Both sides go through IKDocument before they become void*. With several base classes, a
    // direct cast of the document object to void* could give a different address for the same
    // object.
    QCOMPARE(static_cast<void*>(document.get()),
             static_cast<void*>(static_cast<IKDocument*>(m_window->document())));
    KComPtr<IUnknown> view;
    QCOMPARE(app->GetView(view.put()), S_OK);
    // The host hands out the view as a bare IUnknown, so the PDF interface has to be asked for.
    KComPtr<IKPdfView> pdfView = view.query<IKPdfView>();
    QVERIFY(pdfView);
    QCOMPARE(pdfView.get(), static_cast<IKPdfView*>(m_window->view()));
    QCOMPARE(pdfView->GetPageCount(), m_expectedPages);
    KComPtr<IUnknown> frame;
    QCOMPARE(app->GetActiveFrame(frame.put()), S_OK);
    QCOMPARE(frame.get(), m_window->document()->frame());

    KComPtr<IKMainWindow> window;
    QCOMPARE(app->GetActiveMainWindow(window.put()), S_OK);
    QCOMPARE(window->Widget(), static_cast<QWidget*>(m_window.get()));
    QCOMPARE(KCoreApplication::instance()->mainWindow(), static_cast<QWidget*>(m_window.get()));
    KComPtr<IKDialogManager> dialogs;
    QCOMPARE(app->GetDialogManager(dialogs.put()), S_OK);

    // The window's object keeps its own count and outlives the window safely.
    m_window.reset();
    // `window` still holds its reference, so the object can be called although the widget is gone,
    // and it reports null in place of a dangling pointer. The application is no longer registered
    // either.
    QVERIFY(!window->Widget());
    QVERIFY(!KxApplication::coreApplication());
}

// The pages are indexes from 0 while the status text counts from 1, so {0, 1, 2} reads "1-3".
// Neighbouring pages are joined into a range, scattered ones are listed one by one, and a single
// page is named without a count.
void tst_FolioWindow::selectionReachesThePane_data()
{
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<QString>("status");
    QTest::addRow("one page") << QVector<int>{3} << "Selected: page 4";
    QTest::addRow("a run") << QVector<int>{0, 1, 2} << "Selected: 3 pages (1-3)";
    QTest::addRow("scattered") << QVector<int>{1, 4, 7} << "Selected: 3 pages (2, 5, 8)";
    QTest::addRow("every page") << QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}
                                << "Selected: 12 pages (1-12)";
    QTest::addRow("none") << QVector<int>{} << "No pages selected";
}

void tst_FolioWindow::selectionReachesThePane()
{
    QFETCH(QVector<int>, pages);
    QFETCH(QString, status);
    openSample();
    QItemSelectionModel* selection = m_window->thumbnailList()->selectionModel();
    // Opening a document selects its first page. Clearing that first gives each row the same
    // start, above all the one that expects no selection.
    selection->clearSelection();
    QItemSelection wanted;
    for (int page : pages)
        wanted.select(m_window->thumbnailList()->model()->index(page, 0),
                      m_window->thumbnailList()->model()->index(page, 0));
    // The pages are gathered in one QItemSelection and applied in a single call, so the selection
    // model changes once and not page by page.
    selection->select(wanted, QItemSelectionModel::ClearAndSelect);

    KThumbnailPaneModel* pane = m_window->view()->thumbnailPane();
    QCOMPARE(pane->selection(), pages);
    QCOMPARE(m_window->selectedPages(), pages);
    QCOMPARE(m_window->selectionText(), status);
    // What the module reads.
    const KPdfPageSelection record = pane->pageSelection();
    QCOMPARE(record.isEmpty(), pages.isEmpty());
    // An empty selection is recognised by isEmpty() alone; the record's page list is compared only
    // when there are pages.
    if (!pages.isEmpty())
        QCOMPARE(QVector<int>(record.pages.begin(), record.pages.end()), pages);
}

void tst_FolioWindow::clicksSelectPages()
{
    openSample();
    QListView* list = m_window->thumbnailList();
    // visualRect() is relative to the viewport, so the clicks below are sent to the viewport as
    // well. Sent to the list itself they would be off by its frame.
    const auto centre = [list](int row) {
        return list->visualRect(list->model()->index(row, 0)).center();
    };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(1));
    QCOMPARE(m_window->view()->thumbnailPane()->selection(), QVector<int>{1});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(5));
    // The range runs from the row clicked before, 1, to row 5. The next click, with Ctrl, takes
    // row 3 out again and leaves 1, 2, 4 and 5.
    QCOMPARE(m_window->view()->thumbnailPane()->selection(), (QVector<int>{1, 2, 3, 4, 5}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(3));
    QCOMPARE(m_window->view()->thumbnailPane()->selection(), (QVector<int>{1, 2, 4, 5}));
    // Current and selected are separate: the last click makes row 3 current although it has just
    // removed it from the selection.
    QCOMPARE(m_window->view()->currentPage(), 3);
    QCOMPARE(m_window->selectionText(), QStringLiteral("Selected: 4 pages (2-3, 5-6)"));
}

void tst_FolioWindow::paneSelectionShowsInTheList()
{
    openSample();
    // The pages are given out of order on purpose. They are read back sorted as 2, 3, 6, which the
    // status text shows as "3-4, 7".
    m_window->view()->thumbnailPane()->setSelection({6, 2, 3});
    QCOMPARE(m_window->selectedPages(), (QVector<int>{2, 3, 6}));
    QCOMPARE(m_window->selectionText(), QStringLiteral("Selected: 3 pages (3-4, 7)"));
}

void tst_FolioWindow::currentItemIsTheCurrentPage()
{
    openSample();
    QCOMPARE(m_window->view()->currentPage(), 0);
    // A fresh document has its first page current and selected, as a click would leave it.
    QCOMPARE(m_window->view()->thumbnailPane()->selection(), QVector<int>{0});
    QListView* list = m_window->thumbnailList();
    // NoUpdate moves the current item and leaves the selection alone, so the page change below
    // cannot come from a selection change.
    list->selectionModel()->setCurrentIndex(list->model()->index(7, 0),
                                            QItemSelectionModel::NoUpdate);
    QCOMPARE(m_window->view()->currentPage(), 7);
    QCOMPARE(m_window->view()->GetCurrentPage(), 7);
    QCOMPARE(m_window->pageView()->currentPage(), 7);
    // And the other way: the host moves to a page.
    m_window->view()->setCurrentPage(9);
    // The call above went to the view, and the window must have followed it.
    QCOMPARE(m_window->currentPage(), 9);
}

// Keyboard focus is given only inside the active window, so the window is activated before the
// list asks for it. The pane's flag and the view's state have to change together in both
// directions; the final 0 means that no other state bit is set.
void tst_FolioWindow::focusOfTheListIsTheViewState()
{
    openSample();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    KThumbnailPaneModel* pane = m_window->view()->thumbnailPane();
    m_window->thumbnailList()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(pane->hasFocus());
    QCOMPARE(m_window->view()->GetState(), KViewStateThumbnailFocus);
    m_window->pageView()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!pane->hasFocus());
    QCOMPARE(m_window->view()->GetState(), 0);
}

void tst_FolioWindow::drawsVisibleThumbnails()
{
    openSample();
    KThumbnailListModel* model = m_window->thumbnailModel();
    // The thumbnail is not expected at once: QTRY keeps the event loop running until it is there,
    // for up to ten seconds. The role must then agree with hasThumbnail().
    QTRY_VERIFY_WITH_TIMEOUT(model->hasThumbnail(0), 10000);
    QVERIFY(model->index(0).data(KThumbnailListModel::ThumbnailReadyRole).toBool());
}

void tst_FolioWindow::showsTheCurrentPage()
{
    openSample();
    // The first page's image has to arrive before the spy is made. Otherwise the wait below could
    // end on the signal for page 0 and not on the one for page 4.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->pageView()->hasImage(), 10000);
    QSignalSpy shown(m_window->pageView(), &KPageView::pageShown);
    m_window->setCurrentPage(4);
    QVERIFY(shown.wait(10000));
    QCOMPARE(shown.last().at(0).toInt(), 4);
    QVERIFY(m_window->pageView()->hasImage());
}

void tst_FolioWindow::largeDocumentDrawsOnlyWhatIsSeen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.pdf"));
    const int pages = 2000;
    QString error;
    QVERIFY2(KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(595, 842), &error),
             qPrintable(error));
    QVERIFY2(m_window->openFile(path), qPrintable(m_window->lastError()));
    QCOMPARE(m_window->thumbnailList()->model()->rowCount(), pages);
    QCOMPARE(m_window->pageCountText(), QStringLiteral("2000 pages"));

    KThumbnailListModel* model = m_window->thumbnailModel();
    QTRY_VERIFY_WITH_TIMEOUT(model->hasThumbnail(0), 10000);
    const int seen = m_window->thumbnailQueue()->requestedCount();
    // 200 is a tenth of the document, so asking for each page as soon as the file is open would
    // fail clearly, while the exact number may vary with the window's size.
    QVERIFY2(seen < 200, qPrintable(QString::number(seen)));

    m_window->thumbnailList()->scrollToBottom();
    QTRY_VERIFY_WITH_TIMEOUT(model->hasThumbnail(pages - 1), 10000);
    const int scrolled = m_window->thumbnailQueue()->requestedCount();
    // The limit leaves room for what is visible at both ends of the list, but not for the pages
    // passed over by the jump between them.
    QVERIFY2(scrolled < 400, qPrintable(QString::number(scrolled)));

    // Selecting everything stays cheap and reaches the pane.
    m_window->thumbnailList()->selectAll();
    QCOMPARE(m_window->view()->thumbnailPane()->selection().size(), pages);
    QCOMPARE(m_window->selectionText(), QStringLiteral("Selected: 2000 pages (1-2000)"));
    // `dir` is removed when this function returns, which is before cleanup() destroys the window.
    // Closing here lets go of the document while its file still exists.
    m_window->closeDocument();
}

void tst_FolioWindow::refreshKeepsThePages()
{
    openSample();
    m_window->selectPages({2, 5});
    // Made after opening, so that the reset caused by loading the document is not counted.
    QSignalSpy reset(m_window->thumbnailModel(), &QAbstractItemModel::modelReset);
    m_window->view()->Refresh(2);
    // The reset may come later through the event loop, so it is waited for. Exactly one is
    // expected for one Refresh() call.
    QTRY_COMPARE_WITH_TIMEOUT(reset.count(), 1, 5000);
    QCOMPARE(m_window->thumbnailList()->model()->rowCount(), 12);
    // A model reset clears the list's selection model, so the selection must have been put back
    // afterwards for this to hold.
    QCOMPARE(m_window->view()->thumbnailPane()->selection(), (QVector<int>{2, 5}));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->thumbnailModel()->hasThumbnail(0), 10000);
}

void tst_FolioWindow::badFileGivesAnError_data()
{
    QTest::addColumn<QByteArray>("content"); // empty name = no file at all
    QTest::addColumn<QString>("name");
    QTest::addRow("missing") << QByteArray() << "";
    QTest::addRow("empty") << QByteArray("") << "empty.pdf";
    QTest::addRow("not a PDF") << QByteArray("this is no PDF at all\n") << "text.pdf";
    // Begins and ends like a PDF but has no objects, cross-reference table or trailer, so looking
    // at the header alone would accept it.
    QTest::addRow("header only") << QByteArray("%PDF-1.7\n%%EOF\n") << "header.pdf";
}

// Each kind of bad file must fail in the same way: one error signal, a message naming the file, no
// rows, and no active document in the host. The sample is opened at the end because a successful
// open has to clear the last error.
void tst_FolioWindow::badFileGivesAnError()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("missing.pdf"));
    if (!name.isEmpty()) {
        path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QSignalSpy errors(m_window.get(), &KFolioMainWindow::errorOccurred);
    QVERIFY(!m_window->openFile(path));
    QCOMPARE(errors.count(), 1);
    QVERIFY(!m_window->hasDocument());
    QVERIFY(!m_window->lastError().isEmpty());
    QVERIFY2(m_window->lastError().contains(QFileInfo(path).fileName()),
             qPrintable(m_window->lastError()));
    QCOMPARE(m_window->thumbnailList()->model()->rowCount(), 0);
    KComPtr<IKDocument> document;
    QVERIFY(kFailed(m_window->hostApplication()->GetActiveDocument(document.put())));
    // The window goes on working.
    openSample();
    QVERIFY(m_window->lastError().isEmpty());
}

void tst_FolioWindow::badFileKeepsTheOpenDocument()
{
    openSample();
    KPdfHostDocument* before = m_window->document();
    QVERIFY(!m_window->openFile(foliotest::dataFile(QStringLiteral("no-such-file.pdf"))));
    // The same pointer and the same rows show that a failed open does not touch the document that
    // is already there.
    QCOMPARE(m_window->document(), before);
    QCOMPARE(m_window->thumbnailList()->model()->rowCount(), 12);
}

void tst_FolioWindow::closeEmptiesWindowAndHost()
{
    openSample();
    // The panel is opened first so that closing has something to hide. Its model is reached
    // through the view, and view() is null after the close, so the panel can no longer be asked
    // for through it.
    m_window->view()->mergePanel()->show();
    QSignalSpy closed(m_window.get(), &KFolioMainWindow::documentClosed);
    m_window->closeDocument();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!m_window->hasDocument());
    QVERIFY(!m_window->view());
    QCOMPARE(m_window->thumbnailList()->model()->rowCount(), 0);
    QCOMPARE(m_window->pageCountText(), QStringLiteral("No document"));
    QVERIFY(!m_window->mergePanel()->isVisible());
    // The application object lives as long as the window, so it is still there after the close. It
    // has to answer each of the three requests with a failure code.
    IKApplication* app = KxApplication::coreApplication();
    KComPtr<IKDocument> document;
    QVERIFY(kFailed(app->GetActiveDocument(document.put())));
    KComPtr<IUnknown> view;
    QVERIFY(kFailed(app->GetView(view.put())));
    KComPtr<IUnknown> frame;
    QVERIFY(kFailed(app->GetActiveFrame(frame.put())));
    m_window->closeDocument(); // twice is harmless
    QCOMPARE(closed.count(), 1);
}

// The model is driven from outside, as a module would do it, and the dock has to follow. The
// source is set after show(), so the label must also change while the panel is already open, and
// an empty source must clear both its text and its property.
void tst_FolioWindow::mergePanelFollowsItsModel()
{
    openSample();
    KMergePanelModel* model = m_window->view()->mergePanel();
    KMergePanelDock* panel = m_window->mergePanel();
    QVERIFY(!panel->isVisible());
    model->show();
    model->setSource(QStringLiteral("page_tab"));
    QVERIFY(panel->isVisible());
    QCOMPARE(m_window->dockWidgetArea(panel), Qt::RightDockWidgetArea);
    auto* source = findBySpyName<QLabel>(QStringLiteral("FolioMergeSourceLabel"));
    QVERIFY(source);
    QCOMPARE(source->property("folioSource").toString(), QStringLiteral("page_tab"));
    QCOMPARE(source->text(), QStringLiteral("Opened from the Page toolbar"));
    QVERIFY(findBySpyName<QWidget>(QStringLiteral("FolioMergeFileList")));
    model->hide();
    QVERIFY(!panel->isVisible());
    model->setSource(QString());
    QVERIFY(source->property("folioSource").toString().isEmpty());
    QVERIFY(source->text().isEmpty());
}

void tst_FolioWindow::closingTheMergePanelHidesItsModel()
{
    openSample();
    KMergePanelModel* model = m_window->view()->mergePanel();
    QSignalSpy shown(model, &KMergePanelModel::shownChanged);
    model->show();
    QVERIFY(m_window->mergePanel()->isVisible());
    QVERIFY(m_window->mergePanel()->close()); // what its title bar's close button does
    QVERIFY(!model->isShown());
    QVERIFY(!m_window->mergePanel()->isVisible());
    // One change comes from show() and one from closing the dock. Hiding the model in answer to
    // the close must not report a third.
    QCOMPARE(shown.count(), 2);
}

// Ties each action's spy name to the command and entrance index that the module must receive. One
// command has several indexes: delete differs for toolbar, thumbnail menu, float tool and
// shortcut, while reverse and merge share one index between thumbnail menu and float tool. QtTest
// compares a value's type with its column, hence the casts to int.
void tst_FolioWindow::commandsCarryTheirEntrances_data()
{
    QTest::addColumn<QString>("spyName");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("index");
    QTest::addRow("toolbar insert")
        << "FolioActionInsert" << int(KActionInsertPages) << int(KInsertFromPageToolbar);
    QTest::addRow("toolbar delete")
        << "FolioActionDelete" << int(KActionDeletePages) << int(KDeleteFromPageToolbar);
    QTest::addRow("toolbar blank pages") << "FolioActionDeleteBlank" << int(KActionDeleteBlankPages)
                                         << int(KDeleteBlankFromPageTabMenu);
    QTest::addRow("toolbar reverse")
        << "FolioActionReverse" << int(KActionReversePages) << int(KReverseFromPageTab);
    QTest::addRow("toolbar merge")
        << "FolioActionMerge" << int(KActionMergePages) << int(KMergeFromPageTab);
    QTest::addRow("thumbnail insert")
        << "FolioThumbActionInsert" << int(KActionInsertPages) << int(KInsertFromThumbnailMenu);
    QTest::addRow("thumbnail delete")
        << "FolioThumbActionDelete" << int(KActionDeletePages) << int(KDeleteFromThumbnailMenu);
    QTest::addRow("thumbnail blank pages")
        << "FolioThumbActionDeleteBlank" << int(KActionDeleteBlankPages)
        << int(KDeleteBlankFromThumbnailList);
    QTest::addRow("thumbnail reverse")
        << "FolioThumbActionReverse" << int(KActionReversePages) << int(KReverseFromThumbnailList);
    QTest::addRow("thumbnail merge")
        << "FolioThumbActionMerge" << int(KActionMergePages) << int(KMergeFromThumbnailList);
    QTest::addRow("delete shortcut")
        << "FolioActionDeleteShortcut" << int(KActionDeletePages) << int(KDeleteFromShortcut);
    QTest::addRow("float tool insert") << "FolioFloatActionInsert" << int(KActionInsertPages)
                                       << int(KInsertFromThumbnailFloatTool);
    QTest::addRow("float tool delete")
        << "FolioFloatActionDelete" << int(KActionDeletePages) << int(KDeleteFromThumbnailList);
    QTest::addRow("float tool reverse")
        << "FolioFloatActionReverse" << int(KActionReversePages) << int(KReverseFromThumbnailList);
    QTest::addRow("float tool merge")
        << "FolioFloatActionMerge" << int(KActionMergePages) << int(KMergeFromThumbnailList);
}

void tst_FolioWindow::commandsCarryTheirEntrances()
{
    QFETCH(QString, spyName);
    QFETCH(int, action);
    QFETCH(int, index);
    openSample();
    auto* command = findBySpyName<QAction>(spyName);
    QVERIFY2(command, qPrintable(spyName));
    QVERIFY(command->isEnabled());
    // The counter belongs to qApp and keeps growing from case to case, so only the difference
    // counts. A difference of exactly 1 also rules out an action that is connected twice.
    const int before = fakeCalls();
    command->trigger();
    QCOMPARE(fakeCalls(), before + 1);
    QCOMPARE(lastContext().value(QStringLiteral("action")).toInt(), action);
    QCOMPARE(lastContext().value(QStringLiteral("index")).toInt(), index);
}

void tst_FolioWindow::deleteKeyDeletesFromTheShortcutEntrance()
{
    openSample();
    QApplication::setActiveWindow(m_window.get());
    // Shortcuts are matched only in the active window, so the key would have no effect before
    // this.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->thumbnailList()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(m_window->thumbnailList()->hasFocus());
    const int before = fakeCalls();
    QTest::keyClick(m_window->thumbnailList(), Qt::Key_Delete);
    // Exactly one call: the list and the shortcut must not both act on the same key press.
    QCOMPARE(fakeCalls(), before + 1);
    QCOMPARE(lastContext().value(QStringLiteral("action")).toInt(), int(KActionDeletePages));
    QCOMPARE(lastContext().value(QStringLiteral("index")).toInt(), int(KDeleteFromShortcut));
}

// These keys are pressed together with Ctrl and Shift. They report the same index as the toolbar
// button for their command; only the Delete key has an entrance of its own.
void tst_FolioWindow::shortcutsStartTheirCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("index");
    QTest::addRow("insert") << int(Qt::Key_I) << int(KActionInsertPages)
                            << int(KInsertFromPageToolbar);
    QTest::addRow("blank pages") << int(Qt::Key_B) << int(KActionDeleteBlankPages)
                                 << int(KDeleteBlankFromPageTabMenu);
    QTest::addRow("reverse") << int(Qt::Key_R) << int(KActionReversePages)
                             << int(KReverseFromPageTab);
    QTest::addRow("merge") << int(Qt::Key_M) << int(KActionMergePages) << int(KMergeFromPageTab);
}

void tst_FolioWindow::shortcutsStartTheirCommands()
{
    QFETCH(int, key);
    QFETCH(int, action);
    QFETCH(int, index);
    openSample();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    const int before = fakeCalls();
    // The key goes to the window and not to a certain child, so these shortcuts have to work
    // without the list having the focus.
    QTest::keyClick(m_window.get(), Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(fakeCalls(), before + 1);
    QCOMPARE(lastContext().value(QStringLiteral("action")).toInt(), action);
    QCOMPARE(lastContext().value(QStringLiteral("index")).toInt(), index);
}

void tst_FolioWindow::thumbnailMenuOffersTheCommands()
{
    openSample();
    QStringList names;
    // A separator is an action too. It has no spy name and yields the empty string expected in the
    // middle of the list. The comparison covers the order as well as the names.
    for (QAction* action : m_window->thumbnailMenu()->actions())
        names << action->property("qtspyName").toString();
    // The module's commands, then the window's own arranging of the selection.
    QCOMPARE(names,
             (QStringList{"FolioThumbActionInsert", "FolioThumbActionDelete",
                          "FolioThumbActionDeleteBlank", "FolioThumbActionReverse",
                          "FolioThumbActionMerge", QString(), "FolioThumbActionCutPages",
                          "FolioThumbActionPastePages", "FolioThumbActionRotateClockwise",
                          "FolioThumbActionRotateCounterClockwise", "FolioThumbActionDuplicate",
                          "FolioThumbActionExtract"}));
    QStringList toolbar;
    for (QAction* action : m_window->pageToolBar()->actions())
        toolbar << action->property("qtspyName").toString();
    QCOMPARE(toolbar,
             (QStringList{"FolioActionInsert", "FolioActionDelete", "FolioActionDeleteBlank",
                          "FolioActionReverse", "FolioActionMerge"}));
}

void tst_FolioWindow::commandsNeedADocumentAndAModule()
{
    // init() has loaded a module, so the missing document alone keeps the command disabled here.
    // The next case covers a document without a module.
    QVERIFY(!m_window->pageAction(KActionMergePages)->isEnabled());
    openSample();
    QVERIFY(m_window->pageAction(KActionMergePages)->isEnabled());
    QVERIFY(m_window->thumbnailAction(KActionDeletePages)->isEnabled());
    m_window->closeDocument();
    QVERIFY(!m_window->pageAction(KActionMergePages)->isEnabled());
    QVERIFY(!m_window->deleteShortcutAction()->isEnabled());
}

void tst_FolioWindow::missingModuleKeepsTheWindowWorking()
{
    QVERIFY(
        !m_window->loadModule(foliotest::binDirectory() + QStringLiteral("/no-such-module.so")));
    QVERIFY(!m_window->isModuleLoaded());
    QVERIFY(m_window->statusBar()->currentMessage().contains(QStringLiteral("not available")));
    openSample();
    QCOMPARE(m_window->thumbnailList()->model()->rowCount(), 12);
    QVERIFY(!m_window->pageAction(KActionMergePages)->isEnabled());
    // The disabled action is not the only barrier: a direct call has to be refused as well, and
    // has to leave its reason in lastError().
    QVERIFY(!m_window->triggerCommand(KActionMergePages, KMergeFromPageTab));
    QVERIFY(m_window->lastError().contains(QStringLiteral("not available")));

    // This library exists but offers no entry function. The message must name the missing symbol,
    // which sets the case apart from a file that is not there.
    QVERIFY(!m_window->loadModule(QStringLiteral(FOLIO_NOENTRY_MODULE)));
    QVERIFY(m_window->moduleLoader()->errorString().contains(QStringLiteral("GetAppEntryObject")));
    QVERIFY(m_window->statusBar()->currentMessage().contains(QStringLiteral("GetAppEntryObject")));
}

// Sends the drag events straight to the window, without a real drag. `accepted` tells only how the
// enter event was answered; the drop is sent just when that was accepted, since Qt delivers no
// drop to a widget that refused the drag.
void tst_FolioWindow::dropUrls(const QList<QUrl>& urls, bool* accepted)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint pos = m_window->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    *accepted = enter.isAccepted();
    if (!*accepted)
        return;
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
}

void tst_FolioWindow::droppedPdfIsOpened()
{
    QSignalSpy opened(m_window.get(), &KFolioMainWindow::documentOpened);
    bool accepted = false;
    // The text file comes first, so the window must look past it to find the PDF.
    dropUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt")), QUrl::fromLocalFile(sample())},
             &accepted);
    QVERIFY(accepted);
    // wait() succeeds only for a signal sent while it is waiting. The window therefore has to open
    // the file later, from the event loop, and not inside the drop event; by then the mime data in
    // dropUrls() is gone.
    QVERIFY(opened.wait(10000));
    QCOMPARE(opened.first().at(0).toString(), sample());
    QCOMPARE(m_window->thumbnailList()->model()->rowCount(), 12);
}

void tst_FolioWindow::droppedOtherFileIsRefused()
{
    // Starts as true so that only a real refusal can make the check pass. The second URL ends in
    // .pdf but is not a local file, so its ending must not be enough.
    bool accepted = true;
    dropUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt")),
              QUrl(QStringLiteral("https://example.org/a.pdf"))},
             &accepted);
    QVERIFY(!accepted);
    QVERIFY(!m_window->hasDocument());
}

void tst_FolioWindow::usageLogListsTheEvents()
{
    KDcInfoC* usage = KCoreApplication::instance()->getDcInfo();
    // The event store is shared by the whole process. Clearing it removes what earlier cases have
    // posted, so that the count of 1 below is exact.
    usage->clear();
    usage->postGeneralEvent(QStringLiteral("folio_test_opened"),
                            {{QStringLiteral("file"), QStringLiteral("sample")}}, 0, 0, 1.0, true);
    std::unique_ptr<QDialog> dialog(m_window->createUsageLogDialog());
    auto* log = qobject_cast<KUsageLogDialog*>(dialog.get());
    QVERIFY(log);
    QCOMPARE(log->eventCount(), 1);
    auto* list = dialog->findChild<QTreeWidget*>();
    QVERIFY(list);
    QCOMPARE(list->property("qtspyName").toString(), QStringLiteral("FolioUsageLogList"));
    // Column 1 holds the event's name and column 2 its fields in words, while the tooltip of
    // column 2 keeps the raw key=value form.
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("folio_test_opened"));
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("file: sample"));
    QCOMPARE(list->topLevelItem(0)->toolTip(2), QStringLiteral("file=sample"));
    // Events posted while it is open appear.
    usage->postGeneralEvent(
        QStringLiteral("folio_test_second"),
        {{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}}, 0,
        0, 1.0, true);
    QTRY_COMPARE(log->eventCount(), 2);
    // The fields were posted as b, a in a hash, which has no order of its own. Both forms must
    // sort them by key, or the text would change from run to run.
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("a: 1, b: 2"));
    QCOMPARE(list->topLevelItem(1)->toolTip(2), QStringLiteral("a=1\nb=2"));
}

void tst_FolioWindow::usageFieldsReadInWords_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("words");
    // The digits at the end are set apart from the word; the next row makes sure that both digits
    // of 12 stay together.
    QTest::addRow("numbered button") << "button1"
                                     << "3"
                                     << "button 1: 3";
    QTest::addRow("two-digit button") << "button12"
                                      << "0"
                                      << "button 12: 0";
    QTest::addRow("command") << "funcname"
                             << "reversepage"
                             << "command: reversepage";
    QTest::addRow("dialog") << "dialogname"
                            << "panel"
                            << "dialog: panel";
    QTest::addRow("reason") << "failreason"
                            << "user cancel"
                            << "reason: user cancel";
    QTest::addRow("user") << "_user_type"
                          << "nologin"
                          << "user: nologin";
    QTest::addRow("underscores") << "page_sum"
                                 << "12"
                                 << "pages in all: 12";
    // A key without wording of its own only has its underscores turned into spaces, unlike
    // page_sum above, which gets a phrase.
    QTest::addRow("other key") << "win_state"
                               << "max"
                               << "win state: max";
    QTest::addRow("empty value") << "failreason"
                                 << ""
                                 << "reason: (none)";
}

void tst_FolioWindow::usageFieldsReadInWords()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, words);
    const QHash<QString, QString> fields{{key, value}};
    QCOMPARE(KUsageLogDialog::fieldsInWords(fields), words);
    // arg() with two strings replaces both markers in one pass, so a value that itself contains %1
    // would not be filled in again.
    QCOMPARE(KUsageLogDialog::rawFields(fields), QStringLiteral("%1=%2").arg(key, value));
    QVERIFY(!KUsageLogDialog::fieldsInWords(fields).contains(QLatin1Char('=')));
}

void tst_FolioWindow::diagnosticsLogShowsWhatWasRecorded()
{
    const QString path = foliotest::settingsDirectory() + QStringLiteral("/diagnostics.jsonl");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The two spaces inside the message have to reach the text box unchanged, which the check
    // below depends on. The file is closed before the dialog is made, so that its content is
    // complete on disk.
    file.write("{\"module\":\"pdfpagedelete\",\"message\":\"doc is  null\"}\n");
    file.close();
    std::unique_ptr<QDialog> dialog(m_window->createDiagnosticsLogDialog());
    auto* text = dialog->findChild<QPlainTextEdit*>();
    QVERIFY(text);
    QVERIFY(text->toPlainText().contains(QStringLiteral("doc is  null")));
    // The settings folder is shared with the other cases, so the made-up record must not stay
    // behind.
    QFile::remove(path);
}

void tst_FolioWindow::usageEventsGoToTheLogFile()
{
    KDcInfoC* usage = KCoreApplication::instance()->getDcInfo();
    const QString expected = foliotest::settingsDirectory() + QStringLiteral("/usage-events.jsonl");
    QCOMPARE(usage->logFile(), expected);
    usage->postGeneralEvent(QStringLiteral("folio_test_logged"), {}, 0, 0, 1.0, true);
    // The file is read right after posting, without running the event loop, so the event must be
    // on disk by the time postGeneralEvent() returns. Other events may stand in the file too,
    // hence the search for the name.
    QFile file(expected);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("folio_test_logged"));
}

void tst_FolioWindow::partsCarryTheirSpyNames_data()
{
    QTest::addColumn<QString>("spyName");
    // The first list names widgets and the second actions, but the case itself accepts either
    // kind. The names are passed as arguments to "%s" because addRow() takes a printf format.
    for (const char* name :
         {"FolioMainWindow", "FolioThumbnailList", "FolioPageView", "FolioPageToolbar",
          "FolioMergePanel", "FolioMergeSourceLabel", "FolioMergeFileList", "FolioMergeAddButton",
          "FolioMergeRemoveButton", "FolioStatusPageCount", "FolioStatusSelection", "FolioMenuFile",
          "FolioMenuPage", "FolioMenuHelp", "FolioThumbnailMenu", "FolioButtonMerge",
          "FolioButtonInsert"})
        QTest::addRow("%s", name) << QString::fromLatin1(name);
    for (const char* name :
         {"FolioActionOpen", "FolioActionClose", "FolioActionQuit", "FolioActionUsageLog",
          "FolioActionMerge", "FolioThumbActionMerge", "FolioActionDeleteShortcut"})
        QTest::addRow("%s", name) << QString::fromLatin1(name);
}

void tst_FolioWindow::partsCarryTheirSpyNames()
{
    QFETCH(QString, spyName);
    // findBySpyName() looks only at what is inside the window, so the window's own name has to be
    // read directly.
    if (spyName == QLatin1String("FolioMainWindow")) {
        QCOMPARE(m_window->property("qtspyName").toString(), spyName);
        return;
    }
    // A search gives null for a missing name and also for one that several objects share. The
    // comparison below then fails when neither search finds an object and when both do.
    const bool widget = findBySpyName<QWidget>(spyName) != nullptr;
    const bool action = findBySpyName<QAction>(spyName) != nullptr;
    QVERIFY2(widget != action, qPrintable(spyName)); // exactly one object carries the name
}

FOLIO_TEST_MAIN(tst_FolioWindow)
#include "tst_foliowindow.moc"
