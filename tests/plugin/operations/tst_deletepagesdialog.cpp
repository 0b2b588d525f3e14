// SPDX-License-Identifier: AGPL-3.0-or-later
#include "operations/delete/kdelepageshandle.h"
#include "operations/delete/kxpdfdeletepagesdialog.h"
#include "operations/delete/kxpdfdeletepagestask.h"

#include "../tasks/testtasks.h"
#include "deletetestsupport.h"
#include "foliotest.h"
#include "kappcontext.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "kfeatureconfig.h"
#include "ktriggerroutinesinfosender.h"
#include "khostapplication.h"
#include "khostdialogs.h"
#include "kpageactions.h"
#include "kpdffixtures.h"
#include "kpdfhostview.h"
#include "kxdialogmanager.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace deletetest;

// The delete command with the module's sources linked in, where the test reaches the host's
// pool: a deletion that waits in the queue while the user pauses or cancels it.
class tst_DeletePagesDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void switchingModesRestoresTheSelection_data();
    void switchingModesRestoresTheSelection();
    void withoutSelectionOnlyTheRangeModeIsOffered();
    void keysActOnlyWhereTheyMay();
    void adjustedLayoutPutsTheCountsOnTheirOwnRow();
    void confirmWithARefusedTextDeletesNothing();
    void cancelWhileQueuedHolds();
    void pauseWhileQueuedHolds();

private:
    // A dialog as the dialog manager makes it, with `request` as its user data.
    KComPtr<KxPdfDeletePagesDialog> makeDialog(KPdfPagesOperaParam* request)
    {
        auto dialog =
            KComPtr<KxPdfDeletePagesDialog>::adopt(new KxPdfDeletePagesDialog(m_window.get()));
        // The dialog writes the user's choice into this same request, so the request must outlive
        // it. The tests declare the request first, and so the dialog is destroyed before it.
        dialog->Set_UserData(request);
        return dialog;
    }
    // Finds a label by the start of its visible text, which lets a test leave out the rest. The
    // first match wins, and null means that there is none.
    static QLabel* labelStartingWith(QWidget* dialog, const QString& start)
    {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text().startsWith(start))
                return label;
        return nullptr;
    }
    bool openFixture(int pages, const KPdfPageSelection& selection);
    QStringList pageTitles()
    {
        return savedPageTitles(m_document.get(), m_dir.filePath(QStringLiteral("check.pdf")));
    }
    // The names are in the order in which the events were recorded, so a test can check the
    // sequence as well as the content.
    QStringList eventNames() const
    {
        QStringList names;
        for (const KUsageEvent& e : KCoreApplication::instance()->getDcInfo()->events())
            names << e.name;
        return names;
    }
    // Returns after the dialogs of the command have been answered. Helpers that answer them must
    // therefore exist before the call, and can be checked straight after it.
    void trigger()
    {
        KAppContext context;
        context.setValue(QStringLiteral("index"), int(KDeleteFromThumbnailList));
        KDelePagesHandle().handle(context);
    }
    // Occupies the pool's only worker until released.
    bool occupyWorker(tasktest::CountingTask* busy)
    {
        // Set before the pool starts, so that it comes up with a single worker and one task is
        // enough to fill it.
        m_app->threadPoolData()->maxWorkers = 1;
        m_app->StartThreadPool();
        // Waiting for `started` proves that the worker is taken; a task merely accepted by the
        // queue would not. The caller has to release the task and keep it alive until it has
        // finished.
        return m_app->GetThreadPool()->AddTask(busy) == 0 && busy->started.wait(10000);
    }

    // Parent of the dialogs and the widget behind m_mainWindow, which does not own it. It is
    // shared by all tests here and released last.
    std::unique_ptr<QWidget> m_window;
    KComPtr<KxDialogManager> m_dialogs;
    KComPtr<MainWindow> m_mainWindow;
    KComPtr<KHostApplication> m_app;
    KComPtr<KPdfHostDocument> m_document;
    QTemporaryDir m_dir;
};

void tst_DeletePagesDialog::initTestCase()
{
    registerHostDialogs();
    m_window = std::make_unique<QWidget>();
    m_window->show();
    m_dialogs = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    m_dialogs->setParentWidget(m_window.get());
    m_mainWindow = MainWindow::create(m_window.get());
}

bool tst_DeletePagesDialog::openFixture(int pages, const KPdfPageSelection& selection)
{
    // The file is named after its page count, so tests with equal counts share it. The selection
    // is set on the opened document, not in the file.
    const QString path = m_dir.filePath(QStringLiteral("pages%1.pdf").arg(pages));
    if (!QFileInfo::exists(path) && !KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(300, 400)))
        return false;
    QString error;
    m_document = KPdfHostDocument::open(path, &error);
    if (!m_document)
        return false;
    m_document->setDocumentSelection(selection);
    m_app = KHostApplication::create();
    m_app->setDialogManager(m_dialogs.get());
    m_app->setMainWindow(m_mainWindow.get());
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()),
                       m_document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
    // Cleared after the application is installed and before the test acts, together with the sent
    // routines, so that nothing from an earlier test or from this setup satisfies a check.
    KCoreApplication::instance()->getDcInfo()->clear();
    KTriggerRoutinesInfoSender::clear();
    return true;
}

// The pool is shut down before the hook is removed and the document dropped, because a task may
// still be reporting units. The hook may point to a UnitGate that was local to the test.
void tst_DeletePagesDialog::cleanup()
{
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    if (m_app)
        m_app->shutdownThreadPool(10000);
    m_app.reset();
    if (m_document)
        m_document->setOperationUnitHookForTesting({});
    m_document.reset();
}

void tst_DeletePagesDialog::cleanupTestCase()
{
    // The dialog manager and the main window both refer to the widget, so they go before it.
    m_dialogs.reset();
    m_mainWindow.reset();
    m_window.reset();
}

// Selections go in zero-based and unsorted, and labels come out one-based, sorted and merged: {4,
// 1, 2} is pages 5, 2 and 3, shown as "2-3,5".
void tst_DeletePagesDialog::switchingModesRestoresTheSelection_data()
{
    QTest::addColumn<KPdfPageSelection>("selection");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("total");
    QTest::addRow("list") << listSelection({4, 1, 2}) << "has checked 2-3,5"
                          << "total 3 pages";
    QTest::addRow("range") << rangeSelection(1, 3) << "has checked 2-4"
                           << "total 3 pages";
    // A range of one page keeps its range form in the label, "6-6" and not "6".
    QTest::addRow("one page as a range") << rangeSelection(5, 5) << "has checked 6-6"
                                         << "total 1 pages";
}

void tst_DeletePagesDialog::switchingModesRestoresTheSelection()
{
    QFETCH(KPdfPageSelection, selection);
    QFETCH(QString, checked);
    QFETCH(QString, total);
    QVERIFY(openFixture(8, selection));
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaDeletePages;
    request.range = selection;
    KComPtr<KxPdfDeletePagesDialog> dialog = makeDialog(&request);
    auto* selectMode = qobject_cast<QRadioButton*>(
        KUiDriver::findChild(dialog.get(), QStringLiteral("QRadioBtn_checkPagesBtn")));
    auto* rangeMode = qobject_cast<QRadioButton*>(
        KUiDriver::findChild(dialog.get(), QStringLiteral("QRadioBtn_inputPagesBtn")));
    QVERIFY(selectMode && rangeMode);
    // A request that arrives with pages opens the dialog in the selection mode, with the range
    // field disabled.
    QVERIFY(selectMode->isChecked());
    QVERIFY(labelStartingWith(dialog.get(), checked));
    QVERIFY(labelStartingWith(dialog.get(), total));
    QVERIFY(
        !KUiDriver::findChild(dialog.get(), QStringLiteral("QTextEdit_inputPage"))->isEnabled());

    // Changing the mode rewrites the caller's request at once, without waiting for OK: with
    // nothing typed yet, it becomes a list holding the view's current page.
    rangeMode->setChecked(true);
    QVERIFY(KUiDriver::findChild(dialog.get(), QStringLiteral("QTextEdit_inputPage"))->isEnabled());
    const int current = m_document->view()->GetCurrentPage();
    QVERIFY(request.range.isList);
    QCOMPARE(request.range.pages, std::vector<std::int32_t>{current});
    QVERIFY(KTriggerRoutinesInfoSender::sentRoutines().contains(
        QStringLiteral("DeletepageSet|customdeletepage")));

    // By now the request holds the current page, so the dialog must bring back the selection from
    // what it kept itself. The comparison covers the form too: a range must return as a range and
    // not as a list of the same pages.
    selectMode->setChecked(true);
    QCOMPARE(request.range, selection);
    QCOMPARE(request.kind, std::int32_t(KPdfOperaDeletePages));
}

void tst_DeletePagesDialog::withoutSelectionOnlyTheRangeModeIsOffered()
{
    // The document has page 0 selected but the request below names no page. The dialog must go by
    // the request and report that nothing is checked.
    QVERIFY(openFixture(4, listSelection({0})));
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaDeletePages;
    request.range.isList = true; // no pages
    KComPtr<KxPdfDeletePagesDialog> dialog = makeDialog(&request);
    QWidget* selectMode =
        KUiDriver::findChild(dialog.get(), QStringLiteral("QRadioBtn_checkPagesBtn"));
    auto* rangeMode = qobject_cast<QRadioButton*>(
        KUiDriver::findChild(dialog.get(), QStringLiteral("QRadioBtn_inputPagesBtn")));
    QVERIFY(!selectMode->isEnabled());
    QVERIFY(rangeMode->isChecked());
    QVERIFY(labelStartingWith(dialog.get(), QStringLiteral("has no checked pages")));
    QVERIFY(labelStartingWith(dialog.get(), QStringLiteral("/4pages")));
    QVERIFY(KUiDriver::findChild(dialog.get(), QStringLiteral("QTextEdit_inputPage"))->isEnabled());
}

// F confirms only while OK is enabled; C cancels.
void tst_DeletePagesDialog::keysActOnlyWhereTheyMay()
{
    QVERIFY(openFixture(4, listSelection({0})));
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaDeletePages;
    request.range = listSelection({0});
    KComPtr<KxPdfDeletePagesDialog> dialog = makeDialog(&request);
    // Shown without a modal loop, so the test can send keys itself and then look at the dialog's
    // visibility.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    qobject_cast<QRadioButton*>(
        KUiDriver::findChild(dialog.get(), QStringLiteral("QRadioBtn_inputPagesBtn")))
        ->setChecked(true);
    // setText() puts the text in directly, without key events, so the letter gets in even if
    // typing it would be refused.
    qobject_cast<QLineEdit*>(
        KUiDriver::findChild(dialog.get(), QStringLiteral("QTextEdit_inputPage")))
        ->setText(QStringLiteral("a"));
    QVERIFY(!KUiDriver::findChild(dialog.get(), QStringLiteral("QPushBtn_btnOk"))->isEnabled());

    // With OK disabled the key must do nothing at all: no event is recorded and the dialog stays
    // open.
    QTest::keyClick(dialog.get(), Qt::Key_F);
    QVERIFY(eventNames().isEmpty());
    QVERIFY(dialog->isVisible());

    QTest::keyClick(dialog.get(), Qt::Key_C);
    QVERIFY(!dialog->isVisible());
    // Both events come from the cancel, since the list was still empty after F. Their order is
    // checked too.
    QCOMPARE(eventNames(), (QStringList{"pdf_addevalue_deletepage_winoperate",
                                        "pdf_addevalue_deletepage_settings"}));
    QCOMPARE(m_document->pageCount(), 4);
}

void tst_DeletePagesDialog::adjustedLayoutPutsTheCountsOnTheirOwnRow()
{
    QVERIFY(openFixture(4, listSelection({1})));
    // The switch is on just while the dialog is built, and it is turned off before the first check
    // that could leave the test. Later dialogs then get the usual layout.
    KFeatureConfig::setValue(QStringLiteral("PdfDeletePage"), QStringLiteral("adjustLayout"), true);
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaDeletePages;
    request.range = listSelection({1});
    KComPtr<KxPdfDeletePagesDialog> dialog = makeDialog(&request);
    KFeatureConfig::setValue(QStringLiteral("PdfDeletePage"), QStringLiteral("adjustLayout"),
                             false);
    // The positions and widths compared below are settled once the dialog has been laid out and
    // shown.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QWidget* selectMode =
        KUiDriver::findChild(dialog.get(), QStringLiteral("QRadioBtn_checkPagesBtn"));
    QLabel* checked = labelStartingWith(dialog.get(), QStringLiteral("has checked 2"));
    QVERIFY(checked);
    // The label's top edge at or below the button's bottom edge means that the two are in
    // different rows.
    QVERIFY(checked->geometry().top() >= selectMode->geometry().bottom());
    // The field takes what the two labels leave of 300 pixels, so a wider page count makes the
    // field narrower and the sum stays the same.
    QCOMPARE(KUiDriver::findChild(dialog.get(), QStringLiteral("QTextEdit_inputPage"))->width() +
                 labelStartingWith(dialog.get(), QStringLiteral("Page Range:"))->width() +
                 labelStartingWith(dialog.get(), QStringLiteral("/4pages"))->width(),
             300);
    dialog->reject();
}

// The slot called by name, past the disabled OK: a refused text still deletes nothing.
void tst_DeletePagesDialog::confirmWithARefusedTextDeletesNothing()
{
    QVERIFY(openFixture(6, listSelection({0})));
    KPdfPagesOperaParam request;
    request.kind = KPdfOperaDeletePages;
    request.range = listSelection({0});
    KComPtr<KxPdfDeletePagesDialog> dialog = makeDialog(&request);
    qobject_cast<QRadioButton*>(
        KUiDriver::findChild(dialog.get(), QStringLiteral("QRadioBtn_inputPagesBtn")))
        ->setChecked(true);
    // OK is now disabled, but the text has a valid first part. A confirm that used the pages
    // parsed so far would delete pages 1 to 3.
    qobject_cast<QLineEdit*>(
        KUiDriver::findChild(dialog.get(), QStringLiteral("QTextEdit_inputPage")))
        ->setText(QStringLiteral("1-3,9")); // past the end: the parse took 1-3 first
    // The true result says only that the slot was found and called; whether it refused is seen
    // from the checks that follow.
    QVERIFY(QMetaObject::invokeMethod(dialog.get(), "onConfirm"));
    QVERIFY(!dialog->isDeleting());
    QCOMPARE(m_document->pageCount(), 6);
    QVERIFY(!KUiDriver::findChild(dialog.get(), QStringLiteral("QPushBtn_btnOk"))->isEnabled());
}

// The progress dialog shows while the deletion waits in the queue; the user cancels and
// confirms. Once it reaches the worker it deletes nothing.
void tst_DeletePagesDialog::cancelWhileQueuedHolds()
{
    QVERIFY(openFixture(6, listSelection({0})));
    tasktest::CountingTask busy(true);
    QVERIFY(occupyWorker(&busy));
    {
        // All three helpers exist before trigger(), which runs the dialogs one after another: the
        // range is confirmed, the progress dialog's cancel brings up the question, and the
        // question is answered with yes.
        KModalDialogHelper helper(kDialog, chooseAndConfirm(QStringLiteral("2-4")));
        KModalDialogHelper message(
            kMessage,
            [&](QWidget* d, KUiDriver& driver) {
                QVERIFY(driver.click(d, QStringLiteral("btnYesOK")));
            },
            15000);
        KModalDialogHelper progress(
            kProgress,
            [&](QWidget* d, KUiDriver& driver) {
                QVERIFY(driver.click(d, QStringLiteral("btnCancel")));
                // The worker is freed after the click on cancel, so the deletion cannot have left
                // the queue before it.
                busy.release.set();
            },
            15000);
        trigger();
        QVERIFY(helper.done());
        QVERIFY(progress.done());
        QVERIFY(message.done());
    }
    // The task lives on this function's stack, so the worker must be done with it before the test
    // returns.
    QVERIFY(busy.finished.wait(10000));
    // Besides the pages themselves, the cancelled run must leave no undo step and no success
    // event, either of which would show that the deletion had gone through.
    QCOMPARE(pageTitles(), titles(1, 6));
    QVERIFY(!m_document->canUndo());
    QVERIFY(!eventNames().contains("pdf_addevalue_deletepage_success"));
}

// The question pauses the queued deletion; the worker frees up while it is open, and the
// deletion still waits for the answer, then goes on when the user declines.
void tst_DeletePagesDialog::pauseWhileQueuedHolds()
{
    QVERIFY(openFixture(6, listSelection({0})));
    tasktest::CountingTask busy(true);
    QVERIFY(occupyWorker(&busy));
    UnitGate units;
    units.holdAt(m_document.get(), -1); // counts only
    // These starting values fail the checks at the end, so a callback that did not get as far as
    // reading the state cannot pass unnoticed.
    bool pausedWhileAsking = false;
    int unitsWhileAsking = -1;
    QPointer<QWidget> seen;
    {
        KModalDialogHelper helper(kDialog, chooseAndConfirm(QStringLiteral("2-4"), &seen));
        KModalDialogHelper message(
            kMessage,
            [&](QWidget* d, KUiDriver& driver) {
                // chooseAndConfirm() stored the dialog in `seen` when it answered it. This is how
                // the callback reaches the task behind the question.
                auto* dialog = qobject_cast<KxPdfDeletePagesDialog*>(seen.data());
                QVERIFY(dialog);
                busy.release.set();
                // Waits until the document is busy, meaning that the deletion has left the queue.
                // A look at the pause before that would say nothing about whether it survives the
                // start of the run.
                QVERIFY(driver.waitUntil([&] { return m_document->GetState() == KDocStateBusy; },
                                         10000));
                // The run has begun and still holds the pause the question made.
                pausedWhileAsking = dialog->task()->isPaused();
                // Zero units shows that the run stopped ahead of its first page and not somewhere
                // in the middle.
                unitsWhileAsking = units.unitsDone();
                // Declining lifts the pause. The deletion then runs to its end, and trigger() can
                // return.
                QVERIFY(driver.click(d, QStringLiteral("btnCancel")));
            },
            15000);
        KModalDialogHelper progress(
            kProgress,
            [&](QWidget* d, KUiDriver& driver) {
                // This click does not cancel by itself; it brings up the question that pauses the
                // deletion.
                QVERIFY(driver.click(d, QStringLiteral("btnCancel")));
            },
            15000);
        trigger();
        QVERIFY(helper.done());
        QVERIFY(progress.done());
        QVERIFY(message.done());
    }
    QVERIFY(busy.finished.wait(10000));
    QVERIFY(pausedWhileAsking);
    QCOMPARE(unitsWhileAsking, 0);
    // The typed 2-4 counts from 1, so pages 1, 5 and 6 remain: the pause delayed the deletion
    // without losing or shortening it.
    QCOMPARE(pageTitles(), titlesExcept(6, {2, 3, 4}));
}

FOLIO_TEST_MAIN(tst_DeletePagesDialog)
#include "tst_deletepagesdialog.moc"
