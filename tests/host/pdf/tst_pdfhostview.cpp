// SPDX-License-Identifier: AGPL-3.0-or-later
// KPdfHostView as the module reaches it: through IKPdfView and IKView, the side-pane container
// and the merge-pages panel, with the models the app binds to.

#include "foliotest.h"

#include "kmergepanelmodel.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kpdfviewnotifier.h"
#include "kthumbnailpanemodel.h"

#include <QSignalSpy>

// Drives a freshly opened view through its COM-style interfaces and checks that the Qt models and
// the notifier agree, and in other tests sets a model and reads the result through the interface.
// init() opens the sample before each test and cleanup() lets it go, so no selection, focus or
// posted code carries over. The document is held by a counted pointer and the view by a plain one,
// so the view pointer is good only while the document or one of the view's parts is held. Signal
// spies are created before the call they watch, because a spy misses what was emitted earlier.
class TestPdfHostView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answersThumbnailSelection_data();
    void answersThumbnailSelection();
    void offersOnlyTheThumbnailPane();
    void reportsThumbnailPaneShown();
    void reportsFocusAsViewState();
    void keepsCurrentPage();
    void drivesMergePanel();
    void recordsNotificationsAndRefreshes();
    void keepsExclusiveMode();
    void interactionObjectsStartInactive();
    void toolControllerLeavesToolsAtOnce();
    void queriesBothViewInterfaces();
    void partsKeepTheViewAlive();

private:
    KComPtr<KPdfHostDocument> m_doc;
    // Borrowed from m_doc and not counted: it must not be used after the last counted reference is
    // gone.
    KPdfHostView* m_view = nullptr;
};

void TestPdfHostView::init()
{
    QString error;
    // A failed open leaves m_doc empty and the reason in error; QtTest then skips the test
    // function instead of running it on a null view.
    m_doc = KPdfHostDocument::open(foliotest::dataFile(QStringLiteral("sample.pdf")), &error);
    QVERIFY2(m_doc, qPrintable(error));
    m_view = m_doc->view();
    QVERIFY(m_view);
}

void TestPdfHostView::cleanup()
{
    // The borrowed pointer goes before the reference behind it. Both may already be empty after
    // partsKeepTheViewAlive(), which is harmless.
    m_view = nullptr;
    m_doc.reset();
}

void TestPdfHostView::answersThumbnailSelection_data()
{
    QTest::addColumn<QVector<int>>("selected");
    QTest::addColumn<QVector<int>>("expected");
    QTest::addRow("nothing") << QVector<int>() << QVector<int>();
    QTest::addRow("one page") << QVector<int>{4} << QVector<int>{4};
    QTest::addRow("unsorted") << QVector<int>{3, 1} << QVector<int>{1, 3};
    // Order and repeats are both normalised: 2, 2, 0, 11 comes back as 0, 2, 11. Pages count from
    // 0, so 11 is the last of the sample's twelve.
    QTest::addRow("repeats") << QVector<int>{2, 2, 0, 11} << QVector<int>{0, 2, 11};
}

void TestPdfHostView::answersThumbnailSelection()
{
    QFETCH(QVector<int>, selected);
    QFETCH(QVector<int>, expected);

    KThumbnailPaneModel* pane = m_view->thumbnailPane();
    QSignalSpy changed(pane, &KThumbnailPaneModel::selectionChanged);
    pane->setSelection(selected);
    QCOMPARE(pane->selection(), expected);
    // The pane starts with nothing selected, so setting an empty selection is no change and must
    // not signal. The other rows signal once, however many pages they name.
    QCOMPARE(changed.count(), expected.isEmpty() ? 0 : 1);

    KComPtr<IKSidePaneContainer> container;
    QCOMPARE(m_view->GetSidePaneContainer(container.put()), S_OK);
    KComPtr<IKSidePane> thumbnails;
    QCOMPARE(container->GetPane(KThumbnailPaneId, thumbnails.put()), S_OK);
    QVERIFY(thumbnails);

    // Asked with both values of the flag, because the answer must not depend on it.
    for (bool paneFlag : {false, true}) {
        KPdfPageSelection answer;
        answer.first = 9; // overwritten whatever it held
        QCOMPARE(thumbnails->GetSelection(&answer, paneFlag), S_OK);
        if (expected.isEmpty()) {
            // With nothing selected the answer equals a default-constructed selection, so the 9
            // put in beforehand has to be gone.
            QCOMPARE(answer, KPdfPageSelection());
        } else {
            QCOMPARE(answer.isList, true);
            // A selection is answered as a list, even for a single page; the range ends stay at -1
            // and the pages are read from the vector.
            QCOMPARE(answer.first, -1);
            QCOMPARE(answer.last, -1);
            QCOMPARE(QVector<int>(answer.pages.cbegin(), answer.pages.cend()), expected);
        }
    }
}

void TestPdfHostView::offersOnlyTheThumbnailPane()
{
    KComPtr<IKSidePaneContainer> container;
    QCOMPARE(m_view->GetSidePaneContainer(container.put()), S_OK);
    KComPtr<IKSidePane> other;
    // An id the container does not offer fails and leaves the out pointer null, so a caller can
    // test either one.
    QCOMPARE(container->GetPane(3, other.put()), E_FAIL);
    QVERIFY(!other);
}

void TestPdfHostView::reportsThumbnailPaneShown()
{
    KThumbnailPaneModel* pane = m_view->thumbnailPane();
    QCOMPARE(pane->isShown(), true);
    QCOMPARE(m_view->IsSidePaneShown(KThumbnailPaneId), true);
    QCOMPARE(m_view->IsSidePaneShown(1), false);

    QSignalSpy shown(pane, &KThumbnailPaneModel::shownChanged);
    pane->setShown(false);
    // Repeated on purpose: hiding a hidden pane is no change, so the count below stays at one.
    pane->setShown(false);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toBool(), false);
    QCOMPARE(m_view->IsSidePaneShown(KThumbnailPaneId), false);
}

void TestPdfHostView::reportsFocusAsViewState()
{
    // The cast picks the interface the query starts from, as the view derives from more than one.
    KComPtr<IKView> view = kQuery<IKView>(static_cast<IKPdfView*>(m_view));
    QVERIFY(view);
    QCOMPARE(view->GetState(), 0);
    QSignalSpy focus(m_view->thumbnailPane(), &KThumbnailPaneModel::focusChanged);
    m_view->thumbnailPane()->setFocus(true);
    QCOMPARE(view->GetState(), KViewStateThumbnailFocus);
    // The number is checked besides the constant, so that changing the constant's value fails here
    // too.
    QCOMPARE(view->GetState(), 4);
    m_view->thumbnailPane()->setFocus(false);
    QCOMPARE(view->GetState(), 0);
    // One signal for gaining the focus and one for losing it.
    QCOMPARE(focus.count(), 2);
}

void TestPdfHostView::keepsCurrentPage()
{
    QCOMPARE(m_view->GetCurrentPage(), 0);
    QCOMPARE(m_view->GetPageCount(), 12);
    QSignalSpy changed(m_view->notifier(), &KPdfViewNotifier::currentPageChanged);
    // Set on the host's side and read back through both the interface getter and the host's own
    // one.
    m_view->setCurrentPage(5);
    QCOMPARE(m_view->GetCurrentPage(), 5);
    QCOMPARE(m_view->currentPage(), 5);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 5);
}

void TestPdfHostView::drivesMergePanel()
{
    KMergePanelModel* model = m_view->mergePanel();
    QSignalSpy shown(model, &KMergePanelModel::shownChanged);
    QSignalSpy source(model, &KMergePanelModel::sourceChanged);

    KComPtr<IKMergePagesPanel> panel;
    // The panel is the module's side and the model the app's; what is done to one must show in the
    // other.
    QCOMPARE(m_view->GetMergePagesPanel(panel.put()), S_OK);
    QVERIFY(panel);
    QCOMPARE(panel->IsShown(), false);

    QCOMPARE(panel->SetSource(QStringLiteral("/tmp/other.pdf")), S_OK);
    QCOMPARE(source.count(), 1);
    QCOMPARE(source.at(0).at(0).toString(), QStringLiteral("/tmp/other.pdf"));
    QCOMPARE(model->source(), QStringLiteral("/tmp/other.pdf"));

    QCOMPARE(panel->Show(), S_OK);
    QCOMPARE(panel->IsShown(), true);
    QCOMPARE(model->isShown(), true);
    // Showing a shown panel succeeds but changes nothing, so Show, Show, Hide give two signals:
    // true, then false.
    QCOMPARE(panel->Show(), S_OK);
    QCOMPARE(panel->Hide(), S_OK);
    QCOMPARE(panel->IsShown(), false);
    QCOMPARE(shown.count(), 2);
    QCOMPARE(shown.at(0).at(0).toBool(), true);
    QCOMPARE(shown.at(1).at(0).toBool(), false);
}

void TestPdfHostView::recordsNotificationsAndRefreshes()
{
    QSignalSpy refresh(m_view->notifier(), &KPdfViewNotifier::refreshRequested);
    QSignalSpy posted(m_view->notifier(), &KPdfViewNotifier::notificationPosted);
    QVERIFY(m_view->postedNotifications().isEmpty());

    tqoPdfViewNotify notify;
    notify.code = 1080;
    QCOMPARE(m_view->PostNotify(notify), S_OK);
    // The codes are kept in the order they were posted, 1080 before 7, and not just the last one.
    notify.code = 7;
    QCOMPARE(m_view->PostNotify(notify), S_OK);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(m_view->postedNotifications(), (QVector<int>{1080, 7}));
    QCOMPARE(posted.count(), 2);

    QCOMPARE(m_view->Refresh(2), S_OK);
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(refresh.at(0).at(0).toInt(), 2);

    m_view->clearPostedNotifications();
    QVERIFY(m_view->postedNotifications().isEmpty());
}

void TestPdfHostView::keepsExclusiveMode()
{
    QCOMPARE(m_view->IsInExclusiveMode(), false);
    m_view->setExclusiveMode(true);
    QCOMPARE(m_view->IsInExclusiveMode(), true);
}

void TestPdfHostView::interactionObjectsStartInactive()
{
    KComPtr<IKViewTool> tool;
    QCOMPARE(m_view->GetViewTool(tool.put()), S_OK);
    QVERIFY(tool);
    QCOMPARE(tool->IsActive(), false);
    // The tool was fetched before the switch, so IsActive() has to report the view's present state
    // and not the one at the time of fetching.
    m_view->setViewToolActive(true);
    QCOMPARE(tool->IsActive(), true);
    QCOMPARE(tool->Reset(0, true), S_OK);
    QCOMPARE(tool->IsActive(), false);

    KComPtr<IKViewOverlay> overlay;
    QCOMPARE(m_view->GetViewOverlay(overlay.put()), S_OK);
    QVERIFY(overlay);
    QCOMPARE(overlay->IsActive(), false);
    m_view->setViewOverlayActive(true);
    QCOMPARE(overlay->IsActive(), true);
    // Closing from the module's side clears the same state that the host has just set.
    QCOMPARE(overlay->Close(), S_OK);
    QCOMPARE(overlay->IsActive(), false);
}

void TestPdfHostView::toolControllerLeavesToolsAtOnce()
{
    KComPtr<IKToolController> controller;
    QCOMPARE(m_view->GetToolController(controller.put()), S_OK);
    QVERIFY(controller);
    // Neither call may report failure or pending work, even though no tool is in use.
    QCOMPARE(controller->LeaveEditingTools(false), S_OK);
    QCOMPARE(controller->Reset(1, 0), S_OK);
    KComPtr<IKToolObject> object;
    QVERIFY(kFailed(controller->GetCurrentObject(object.put())));
    QVERIFY(!object);
}

void TestPdfHostView::queriesBothViewInterfaces()
{
    // Starts at IUnknown and goes from there to one interface and on to the other.
    KComPtr<IUnknown> unknown = kQuery<IUnknown>(static_cast<IKView*>(m_view));
    QVERIFY(unknown);
    KComPtr<IKPdfView> pdfView = unknown.query<IKPdfView>();
    KComPtr<IKView> view = pdfView.query<IKView>();
    // Compared as addresses: both queries must end at this very view and not at a wrapper around
    // it.
    QCOMPARE(pdfView.get(), static_cast<IKPdfView*>(m_view));
    QCOMPARE(view.get(), static_cast<IKView*>(m_view));
    // An interface the view does not implement gives an empty pointer.
    QVERIFY(!view.query<IKDocument>());
}

void TestPdfHostView::partsKeepTheViewAlive()
{
    KComPtr<IKMergePagesPanel> panel;
    QCOMPARE(m_view->GetMergePagesPanel(panel.put()), S_OK);
    KComPtr<IKSidePane> thumbnails;
    {
        // The container is released at the end of this scope, so a pane must keep the view alive
        // without it.
        KComPtr<IKSidePaneContainer> container;
        QCOMPARE(m_view->GetSidePaneContainer(container.put()), S_OK);
        QCOMPARE(container->GetPane(KThumbnailPaneId, thumbnails.put()), S_OK);
    }
    // Set while the view can still be reached through m_view; the pane is asked for it after the
    // document has gone.
    m_view->thumbnailPane()->setSelection({1});
    // Cleared first, since from the reset on nothing in this test may go through the plain
    // pointer.
    m_view = nullptr;
    m_doc.reset();
    // The document is gone; the view lives on through its parts.
    QCOMPARE(panel->Show(), S_OK);
    QCOMPARE(panel->IsShown(), true);
    KPdfPageSelection answer;
    QCOMPARE(thumbnails->GetSelection(&answer, false), S_OK);
    QCOMPARE(answer.pages, std::vector<std::int32_t>{1});
}

FOLIO_TEST_MAIN(TestPdfHostView)
#include "tst_pdfhostview.moc"
