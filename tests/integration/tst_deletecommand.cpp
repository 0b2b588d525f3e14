// SPDX-License-Identifier: AGPL-3.0-or-later
#include "modulehost.h"

#include "foliotest.h"
#include "ikapplication.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "khostapplication.h"
#include "khostdialogs.h"
#include "kmodaldialoghelper.h"
#include "kpageactions.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "ksettings.h"
#include "ktriggerroutinesinfosender.h"
#include "kxdialogmanager.h"

#include "../plugin/operations/deletetestsupport.h"
#include "../plugin/operations/nopoolapplication.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace deletetest;

// The delete command end to end: the real module loaded by path, the reference host's dialogs,
// real PDF files; what is left is read back with pdftotext from a saved copy.
class tst_DeleteCommand : public QObject
{
    Q_OBJECT
private slots:
    // Set up once and taken down once, with cleanup() after each test and data row. The module,
    // window, dialog manager and main window are shared; application and document belong to one
    // test.
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    // A data slot and its test come in pairs, and the test runs once per row of the table.
    void deletesExactlyTheChosenPages_data();
    void deletesExactlyTheChosenPages();
    void entranceNamesFollowTheIndex_data();
    void entranceNamesFollowTheIndex();
    void refusesToDeleteEveryPage_data();
    void refusesToDeleteEveryPage();
    void refusesEveryPageTyped();
    void emptyRangeAsksForANumberAndOkFollowsTheTextAgain();
    void liveValidationEnablesOk_data();
    void liveValidationEnablesOk();
    void quickDeletionNeverShowsProgress();
    void confirmedCancelKeepsWhatWasDeleted();
    void declinedCancelGoesOn();
    void failedDeletionSaysSo();
    void withoutPoolTheDeletionFails();
    void withoutMainWindowPostsADiagnostic();

private:
    // Opens a PDF of `pages` numbered pages with the given selection. Selections count pages from
    // 0, while the titles read back count from 1.
    bool openFixture(int pages, const KPdfPageSelection& selection = KPdfPageSelection());
    QStringList pageTitles();
    QStringList eventNames() const;
    // Fields of the newest event with this name, or an empty hash if there is none, so a missing
    // event shows up as a failed comparison.
    QHash<QString, QString> fields(const QString& name) const
    {
        const QList<KUsageEvent> e = KCoreApplication::instance()->getDcInfo()->events(name);
        return e.isEmpty() ? QHash<QString, QString>() : e.last().fields;
    }
    // For tests that don't care about the entrance. True says the call was made, not that pages
    // were deleted; the outcome is checked on the document.
    bool trigger(int index = KDeleteFromPageTab)
    {
        return ModuleHost::trigger(m_entry.get(), KActionDeletePages, index);
    }

    // The library is declared first and so destroyed last, after the entry object whose code it
    // holds.
    std::unique_ptr<ModuleHost> m_module;
    std::unique_ptr<QObject> m_entry;
    std::unique_ptr<QWidget> m_window;
    KComPtr<KxDialogManager> m_dialogs;
    KComPtr<MainWindow> m_mainWindow;
    KComPtr<KHostApplication> m_app;
    KComPtr<KPdfHostDocument> m_document;
    QTemporaryDir m_dir;
};

void tst_DeleteCommand::initTestCase()
{
    registerHostDialogs();
    m_module = std::make_unique<ModuleHost>(foliotest::binDirectory());
    QVERIFY2(m_module->isLoaded(), qPrintable(m_module->errorString()));
    m_entry.reset(m_module->createEntry());
    QVERIFY(m_entry);
    m_window = std::make_unique<QWidget>();
    m_window->show();
    m_dialogs = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    m_dialogs->setParentWidget(m_window.get());
    m_mainWindow = MainWindow::create(m_window.get());
}

// Builds a complete host around one document and makes it current. False leaves the rest of the
// test without a document, so callers check it with QVERIFY.
bool tst_DeleteCommand::openFixture(int pages, const KPdfPageSelection& selection)
{
    // The page count alone is enough for a name, since these fixtures differ in nothing else. Rows
    // with the same count share the file.
    const QString path = m_dir.filePath(QStringLiteral("pages%1.pdf").arg(pages));
    if (!QFileInfo::exists(path) && !KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(300, 400)))
        return false;
    QString error;
    m_document = KPdfHostDocument::open(path, &error);
    if (!m_document) {
        qWarning() << error;
        return false;
    }
    // Set before the command runs, because the selection is what it deletes when no range is
    // typed.
    m_document->setDocumentSelection(selection);
    m_app = KHostApplication::create();
    m_app->setDialogManager(m_dialogs.get());
    m_app->setMainWindow(m_mainWindow.get());
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()),
                       m_document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
    // Both records start empty. Tests look for an event or routine anywhere in them, so one left
    // by an earlier row could make a check pass wrongly.
    KCoreApplication::instance()->getDcInfo()->clear();
    KTriggerRoutinesInfoSender::clear();
    return true;
}

// The application is withdrawn first, then its pool is stopped and the application released, and
// last the document goes, so that no deletion task is still at work on it.
void tst_DeleteCommand::cleanup()
{
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    if (m_app)
        m_app->shutdownThreadPool(10000);
    m_app.reset();
    // Some tests hold the deletion through a gate that is a local variable of theirs. The hook is
    // cleared here in case the document lives on after this release.
    if (m_document)
        m_document->setOperationUnitHookForTesting({});
    m_document.reset();
}

// The entry object is deleted while the library is still loaded, and the window goes last because
// the dialog manager and the main window were both built on it.
void tst_DeleteCommand::cleanupTestCase()
{
    m_entry.reset();
    m_dialogs.reset();
    m_mainWindow.reset();
    m_window.reset();
}

// Titles as read from a saved copy, so the tests judge the file a user would get, not the state in
// memory.
QStringList tst_DeleteCommand::pageTitles()
{
    return savedPageTitles(m_document.get(), m_dir.filePath(QStringLiteral("check.pdf")));
}

QStringList tst_DeleteCommand::eventNames() const
{
    QStringList names;
    for (const KUsageEvent& e : KCoreApplication::instance()->getDcInfo()->events())
        names << e.name;
    return names;
}

// `deleted` lists page numbers from 1, unlike the selections: listSelection({4, 1}) stands for
// pages 2 and 5, rangeSelection(2, 5) for pages 3 to 6. `click` is the mode the settings event
// must report, "0" for the selection and "1" for a typed range.
void tst_DeleteCommand::deletesExactlyTheChosenPages_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<KPdfPageSelection>("selection");
    QTest::addColumn<QString>("range"); // null: the selection mode
    QTest::addColumn<QVector<int>>("deleted");
    QTest::addColumn<QString>("click");

    QTest::addRow("selected list")
        << 6 << listSelection({4, 1}) << QString() << QVector<int>{2, 5} << "0";
    QTest::addRow("selected range")
        << 8 << rangeSelection(2, 5) << QString() << QVector<int>{3, 4, 5, 6} << "0";
    // "1,3,5-9" expands to seven pages, and that number is also expected in the events.
    QTest::addRow("typed list and range")
        << 10 << listSelection({0}) << "1,3,5-9" << QVector<int>{1, 3, 5, 6, 7, 8, 9} << "1";
    // A descending range means the same pages as "5-9".
    QTest::addRow("typed descending range")
        << 10 << KPdfPageSelection() << "9-5" << QVector<int>{5, 6, 7, 8, 9} << "1";
    // Two cases in one: U+FF0C separates like a plain comma, and page 2, named twice, counts once,
    // so the events must say 2 and not 3.
    QTest::addRow("typed with a full-width comma")
        << 5 << KPdfPageSelection() << QStringLiteral("2\uFF0C4,2") << QVector<int>{2, 4} << "1";
}

// Chooses pages in the real dialog, confirms, and then checks the saved file, the undo step and
// the full sequence of events.
void tst_DeleteCommand::deletesExactlyTheChosenPages()
{
    QFETCH(int, pages);
    QFETCH(KPdfPageSelection, selection);
    QFETCH(QString, range);
    QFETCH(QVector<int>, deleted);
    QFETCH(QString, click);
    QVERIFY(openFixture(pages, selection));

    // Watches for a progress dialog that must not appear. With setExpectAction(false) it is no
    // failure that this helper has nothing to do, and done() staying false is the proof.
    KModalDialogHelper progress(kProgress, {});
    progress.setExpectAction(false);
    {
        // A null range leaves the dialog in selection mode; any other text is typed in as the
        // range.
        KModalDialogHelper helper(kDialog, chooseAndConfirm(range));
        QVERIFY(trigger());
        QVERIFY(helper.done());
    }
    QVERIFY(!progress.done());
    // The command must not leave a modal dialog behind, which would block the window.
    QVERIFY(!QApplication::activeModalWidget());

    // For 6 pages with 2 and 5 deleted, the titles of pages 1, 3, 4 and 6 must remain, in that
    // order. This comes before the undo below, which brings the others back.
    QCOMPARE(pageTitles(), titlesExcept(pages, deleted));
    QVERIFY(m_document->canUndo());
    QCOMPARE(m_document->undoText(), QStringLiteral("Delete pages"));
    // One step: a single undo brings every page back.
    QVERIFY(m_document->undo());
    QCOMPARE(m_document->pageCount(), pages);
    QVERIFY(!m_document->canUndo());
    // On a confirmed deletion the settings event comes before winoperate. On a cancel the two come
    // the other way round, as entranceNamesFollowTheIndex() checks.
    QCOMPARE(
        eventNames(),
        (QStringList{"pdf_addevalue_deletepage_enter", "pdf_addevalue_deletepage_settings",
                     "pdf_addevalue_deletepage_winoperate", "pdf_addevalue_deletepage_trydelete",
                     "pdf_addevalue_deletepage_success"}));
    QCOMPARE(fields("pdf_addevalue_deletepage_enter").value("source"), QStringLiteral("tab_page"));
    QCOMPARE(fields("pdf_addevalue_deletepage_settings").value("click"), click);
    // "0" stands for a confirmed dialog; a cancelled one reports "1".
    QCOMPARE(fields("pdf_addevalue_deletepage_winoperate").value("win_operate"),
             QStringLiteral("0"));
    QCOMPARE(fields("pdf_addevalue_deletepage_trydelete").value("num"),
             QString::number(deleted.size()));
    QCOMPARE(fields("pdf_addevalue_deletepage_success").value("num"),
             QString::number(deleted.size()));
    // The routine belongs to the typed range, so the rows that use the selection don't ask for it.
    if (click == QLatin1String("1"))
        QVERIFY(KTriggerRoutinesInfoSender::sentRoutines().contains(
            QStringLiteral("DeletepageSet|customdeletepage")));
}

// The column is a variant so that a row can leave the index out. Absent, 0 and 7 must be reported
// like the page tab, which makes 1 to 6 the range with names of its own.
void tst_DeleteCommand::entranceNamesFollowTheIndex_data()
{
    QTest::addColumn<QVariant>("index");
    QTest::addColumn<QString>("source");
    QTest::addRow("page tab") << QVariant(1) << "tab_page";
    QTest::addRow("toolbar") << QVariant(2) << "toolbar_page";
    QTest::addRow("shortcut") << QVariant(3) << "shortcut";
    QTest::addRow("thumbnail menu") << QVariant(4) << "thumbnail_menu";
    QTest::addRow("thumbnail list") << QVariant(5) << "thumbnail_list";
    QTest::addRow("page tab menu") << QVariant(6) << "tab_page_menu";
    QTest::addRow("absent") << QVariant() << "tab_page";
    QTest::addRow("zero") << QVariant(0) << "tab_page";
    QTest::addRow("seven") << QVariant(7) << "tab_page";
}

void tst_DeleteCommand::entranceNamesFollowTheIndex()
{
    QFETCH(QVariant, index);
    QFETCH(QString, source);
    QVERIFY(openFixture(3, listSelection({1})));
    {
        // Cancelling is enough here, because the source is reported on entering the command,
        // before anything is chosen.
        KModalDialogHelper helper(kDialog, [](QWidget* dialog, KUiDriver& driver) {
            QVERIFY(driver.click(dialog, QStringLiteral("QPushBtn_btnCancel")));
        });
        // Calls ModuleHost directly, since the trigger() of this class takes an int and couldn't
        // leave the index out. An invalid variant is not put into the parameters.
        QVERIFY(ModuleHost::trigger(m_entry.get(), KActionDeletePages, index));
        QVERIFY(helper.done());
    }
    QCOMPARE(fields("pdf_addevalue_deletepage_enter").value("source"), source);
    QCOMPARE(eventNames(),
             (QStringList{"pdf_addevalue_deletepage_enter", "pdf_addevalue_deletepage_winoperate",
                          "pdf_addevalue_deletepage_settings"}));
    QCOMPARE(fields("pdf_addevalue_deletepage_winoperate").value("win_operate"),
             QStringLiteral("1"));
    QCOMPARE(m_document->pageCount(), 3);
}

// In the last row nothing is selected, so the command falls back on the current page, which is the
// whole document.
void tst_DeleteCommand::refusesToDeleteEveryPage_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<KPdfPageSelection>("selection");
    QTest::addRow("range of every page") << 5 << rangeSelection(0, 4);
    QTest::addRow("list of every page") << 3 << listSelection({2, 0, 1});
    QTest::addRow("the one page, current") << 1 << KPdfPageSelection();
}

// When the selection covers the whole document the command shows the message straight away and
// doesn't open its dialog. A typed range is known only later; refusesEveryPageTyped() covers that.
void tst_DeleteCommand::refusesToDeleteEveryPage()
{
    QFETCH(int, pages);
    QFETCH(KPdfPageSelection, selection);
    QVERIFY(openFixture(pages, selection));

    // Set up to notice the delete dialog if it opens after all.
    KModalDialogHelper dialog(kDialog, {});
    dialog.setExpectAction(false);
    QString tips;
    {
        KModalDialogHelper message(kMessage, [&](QWidget* d, KUiDriver& driver) {
            tips = KUiDriver::text(d, QStringLiteral("TipContent"));
            QVERIFY(driver.click(d, QStringLiteral("btnYesOK")));
        });
        QVERIFY(trigger());
        QVERIFY(message.done());
    }
    QVERIFY(!dialog.done());
    QCOMPARE(tips, kAllPages);
    QCOMPARE(m_document->pageCount(), pages);
    QVERIFY(!m_document->canUndo());
    // Entering is the one thing reported: without a dialog there are no settings and no answer to
    // post.
    QCOMPARE(eventNames(), QStringList{"pdf_addevalue_deletepage_enter"});
}

// Every page typed: the message, the dialog stays open with OK disabled, nothing changes.
void tst_DeleteCommand::refusesEveryPageTyped()
{
    QVERIFY(openFixture(5, listSelection({0})));
    QString tips;
    // Both flags start with the value that fails, so a callback that doesn't run can't let the
    // test pass.
    bool okEnabledAfter = true;
    bool stillOpen = false;
    // Declared outside the block because the dialog's callback below asks it whether the message
    // was answered.
    KModalDialogHelper message(kMessage, [&](QWidget* d, KUiDriver& driver) {
        tips = KUiDriver::text(d, QStringLiteral("TipContent"));
        QVERIFY(driver.click(d, QStringLiteral("btnYesOK")));
    });
    {
        KModalDialogHelper helper(kDialog, [&](QWidget* dialog, KUiDriver& driver) {
            QVERIFY(driver.click(dialog, QStringLiteral("QRadioBtn_inputPagesBtn")));
            // Descending and complete: "5-1" covers pages 1 to 5, so the refusal must look at the
            // pages meant and not at the text.
            QVERIFY(driver.typeText(dialog, QStringLiteral("QTextEdit_inputPage"), "5-1"));
            QVERIFY(driver.click(dialog, QStringLiteral("QPushBtn_btnOk")));
            // The message lies over the dialog, so the state of the dialog is read after the
            // message has been answered.
            QVERIFY(driver.waitUntil([&] { return message.done(); }, 5000));
            // Read before the Cancel click below, which closes the dialog and lets trigger()
            // return.
            stillOpen = dialog->isVisible();
            okEnabledAfter =
                KUiDriver::findChild(dialog, QStringLiteral("QPushBtn_btnOk"))->isEnabled();
            QVERIFY(driver.click(dialog, QStringLiteral("QPushBtn_btnCancel")));
        });
        QVERIFY(trigger());
        QVERIFY(helper.done());
    }
    QCOMPARE(tips, kAllPages);
    QVERIFY(stillOpen);
    QVERIFY(!okEnabledAfter);
    QCOMPARE(pageTitles(), titles(1, 5));
    QVERIFY(!m_document->canUndo());
}

// Confirming an empty range asks for a number; afterwards OK follows the text again ("a" turns
// it off, "3" on).
void tst_DeleteCommand::emptyRangeAsksForANumberAndOkFollowsTheTextAgain()
{
    QVERIFY(openFixture(5, listSelection({0})));
    QString tips;
    bool okAfterLetter = true;
    bool okAfterNumber = false;
    KModalDialogHelper message(kMessage, [&](QWidget* d, KUiDriver& driver) {
        tips = KUiDriver::text(d, QStringLiteral("TipContent"));
        QVERIFY(driver.click(d, QStringLiteral("btnYesOK")));
    });
    {
        KModalDialogHelper helper(kDialog, [&](QWidget* dialog, KUiDriver& driver) {
            const QString ok = QStringLiteral("QPushBtn_btnOk");
            const QString edit = QStringLiteral("QTextEdit_inputPage");
            QVERIFY(driver.click(dialog, QStringLiteral("QRadioBtn_inputPagesBtn")));
            // OK can be pressed with nothing typed, because an empty field counts as valid while
            // editing. The check for a number comes on confirming.
            QVERIFY(driver.click(dialog, ok));
            QVERIFY(driver.waitUntil([&] { return message.done(); }, 5000));
            QVERIFY(driver.typeText(dialog, edit, "a"));
            okAfterLetter = KUiDriver::findChild(dialog, ok)->isEnabled();
            // typeText() replaces what was there: the field now holds "3" and not "a3", as the
            // deletion of page 3 confirms at the end.
            QVERIFY(driver.typeText(dialog, edit, "3"));
            okAfterNumber = KUiDriver::findChild(dialog, ok)->isEnabled();
            QVERIFY(driver.click(dialog, ok));
        });
        QVERIFY(trigger());
        QVERIFY(helper.done());
    }
    QCOMPARE(tips, kEnterNumber);
    QVERIFY(!okAfterLetter);
    QVERIFY(okAfterNumber);
    // The same dialog that refused the empty range goes on to delete page 3 of 5, so the message
    // did not leave it stuck.
    QCOMPARE(pageTitles(), titlesExcept(5, {3}));
}

// Validity as shown while typing, for a document of 10 pages. "1-10" and the empty text pass here
// even though confirming them is refused; "11" is one past the last page.
void tst_DeleteCommand::liveValidationEnablesOk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addRow("list and range") << "1,3,5-9" << true;
    QTest::addRow("descending") << "9-5" << true;
    QTest::addRow("full-width comma") << QStringLiteral("1\uFF0C3") << true;
    QTest::addRow("every page") << "1-10" << true;
    QTest::addRow("empty") << "" << true;
    QTest::addRow("past the end") << "11" << false;
    QTest::addRow("zero") << "0" << false;
    QTest::addRow("leading zero") << "01" << false;
    QTest::addRow("chained") << "1-3-5" << false;
    QTest::addRow("chained after a list") << "2,4-6-8" << false;
    QTest::addRow("trailing comma") << "1," << false;
    QTest::addRow("leading comma") << ",1" << false;
    QTest::addRow("blank") << "1 2" << false;
    QTest::addRow("letter") << "a" << false;
    QTest::addRow("eight digits") << "12345678" << false;
}

void tst_DeleteCommand::liveValidationEnablesOk()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QVERIFY(openFixture(10, listSelection({0})));
    // Each starts as the opposite of what is expected, so the comparisons fail if the callback
    // doesn't reach the readings.
    bool okEnabled = !valid;
    bool errorShown = valid;
    {
        KModalDialogHelper helper(kDialog, [&](QWidget* dialog, KUiDriver& driver) {
            QVERIFY(driver.click(dialog, QStringLiteral("QRadioBtn_inputPagesBtn")));
            QVERIFY(driver.typeText(dialog, QStringLiteral("QTextEdit_inputPage"), text));
            okEnabled = KUiDriver::findChild(dialog, QStringLiteral("QPushBtn_btnOk"))->isEnabled();
            // Cleared first, so that finding no marked label counts as no error shown. The label
            // is recognised by its property and not by an object name.
            errorShown = false;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->property("deleteRangeError").toBool())
                    errorShown = label->isVisibleTo(dialog);
            // Leaves by Cancel in the valid rows too, so the page count below must still be 10.
            QVERIFY(driver.click(dialog, QStringLiteral("QPushBtn_btnCancel")));
        });
        QVERIFY(trigger());
        QVERIFY(helper.done());
    }
    QCOMPARE(okEnabled, valid);
    QCOMPARE(errorShown, !valid);
    QCOMPARE(m_document->pageCount(), 10);
}

// Two pages are gone well before the progress dialog is due. confirmedCancelKeepsWhatWasDeleted()
// checks that it waits at least 450 ms before it shows.
void tst_DeleteCommand::quickDeletionNeverShowsProgress()
{
    QVERIFY(openFixture(5, listSelection({1, 2})));
    KModalDialogHelper progress(kProgress, {});
    progress.setExpectAction(false);
    {
        KModalDialogHelper helper(kDialog, chooseAndConfirm(QString()));
        QVERIFY(trigger());
        QVERIFY(helper.done());
    }
    QVERIFY(!progress.done());
    QCOMPARE(pageTitles(), titlesExcept(5, {2, 3}));
}

// Cancel pressed in the progress dialog and confirmed: the deletion stops where it is; the
// pages deleted so far stay deleted and the rest are intact; the dialog goes away.
void tst_DeleteCommand::confirmedCancelKeepsWhatWasDeleted()
{
    QVERIFY(openFixture(200, listSelection({0})));
    // Holds the deletion at unit 30 of 100 until release(), so the progress dialog has time to
    // appear and the number of deleted pages is known exactly.
    UnitGate gate;
    gate.holdAt(m_document.get(), 30);
    QPointer<QWidget> dialogSeen;
    QString question;
    QString progressText;
    qint64 shownAfterMs = -1;
    QElapsedTimer clock;
    {
        // The clock starts before the range is typed and confirmed, so the measured time is a
        // little longer than the real delay of the progress dialog. chooseAndConfirm() returns a
        // callback, which is called on the spot, and dialogSeen is set to follow the dialog.
        KModalDialogHelper helper(kDialog, [&](QWidget* dialog, KUiDriver& driver) {
            clock.start();
            chooseAndConfirm(QStringLiteral("1-100"), &dialogSeen)(dialog, driver);
        });
        KModalDialogHelper message(
            kMessage,
            [&](QWidget* d, KUiDriver& driver) {
                question = KUiDriver::text(d, QStringLiteral("TipContent"));
                QVERIFY(driver.click(d, QStringLiteral("btnYesOK")));
            },
            15000);
        KModalDialogHelper progress(
            kProgress,
            [&](QWidget* d, KUiDriver& driver) {
                shownAfterMs = clock.elapsed();
                // Until the gate holds, the deletion may not have reached page 30, and a cancel
                // would leave an unknown number of pages.
                QVERIFY(driver.waitUntil([&] { return gate.held(); }, 10000));
                // The progress text may follow a moment after the unit is done, so the test waits
                // for the deleting text before it reads the percentage.
                QVERIFY(driver.waitUntil(
                    [&] {
                        return KUiDriver::text(d, QStringLiteral("progressText"))
                            .startsWith("IsDeleting");
                    },
                    5000));
                progressText = KUiDriver::text(d, QStringLiteral("progressText"));
                QVERIFY(driver.click(d, QStringLiteral("btnCancel")));
                // Opened after the click on Cancel and not before, since a running deletion could
                // go past the 30 pages expected below.
                gate.release();
            },
            15000);
        QVERIFY(trigger());
        QVERIFY(helper.done());
        QVERIFY(progress.done());
        QVERIFY(message.done());
    }
    QVERIFY2(shownAfterMs >= 450, qPrintable(QString::number(shownAfterMs)));
    QVERIFY(progressText.contains(QLatin1Char('%')));
    QCOMPARE(question, QStringLiteral("Are you sure to terminate the delete operation? \n"
                                      "Deleted pages can not be recovered"));
    QVERIFY(KTriggerRoutinesInfoSender::sentRoutines().contains(
        QStringLiteral("Page|Removing|DeleteWin|Comfirm")));
    QVERIFY(!QApplication::activeModalWidget());
    // The dialog released every reference it took: it is gone once the command is.
    QTRY_VERIFY(!dialogSeen);

    // Units 1 to 30 of the range 1-100 were done, so pages 31 to 200 remain, among them the 70
    // that were chosen but not reached.
    QCOMPARE(pageTitles(), titles(31, 200));
    QVERIFY(m_document->canUndo());
    // A confirmed cancel is reported neither as a success nor as a failure.
    QVERIFY(!eventNames().contains("pdf_addevalue_deletepage_success"));
    QVERIFY(!eventNames().contains("pdf_addevalue_deletepage_fail"));
}

// The same course as the confirmed cancel up to the question, which is answered with Cancel here.
// The deletion must then go on from page 30 to the end of the range and count as an ordinary
// success.
void tst_DeleteCommand::declinedCancelGoesOn()
{
    QVERIFY(openFixture(200, listSelection({0})));
    UnitGate gate;
    gate.holdAt(m_document.get(), 30);
    QPointer<QWidget> dialogSeen;
    {
        KModalDialogHelper helper(kDialog, chooseAndConfirm(QStringLiteral("1-100"), &dialogSeen));
        KModalDialogHelper message(
            kMessage,
            [&](QWidget* d, KUiDriver& driver) {
                QVERIFY(driver.click(d, QStringLiteral("btnCancel")));
            },
            15000);
        KModalDialogHelper progress(
            kProgress,
            [&](QWidget* d, KUiDriver& driver) {
                QVERIFY(driver.waitUntil([&] { return gate.held(); }, 10000));
                QVERIFY(driver.click(d, QStringLiteral("btnCancel")));
                gate.release();
            },
            15000);
        QVERIFY(trigger());
        QVERIFY(helper.done());
        QVERIFY(progress.done());
        QVERIFY(message.done());
    }
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_VERIFY(!dialogSeen);
    // All of 1-100 is gone, so 101 to 200 remain, and the event counts the full 100 pages and not
    // just those after the question.
    QCOMPARE(pageTitles(), titles(101, 200));
    QCOMPARE(fields("pdf_addevalue_deletepage_success").value("num"), QStringLiteral("100"));
}

// The host refuses the deletion (a selected page it does not have): the dialog says so, posts
// the failure and closes; nothing changes.
void tst_DeleteCommand::failedDeletionSaysSo()
{
    // Index 1 is page 2, which exists; index 9 would be page 10 of 5. The deletion is refused as a
    // whole, so page 2 must still be there at the end.
    QVERIFY(openFixture(5, listSelection({1, 9})));
    QString tips;
    {
        KModalDialogHelper helper(kDialog, chooseAndConfirm(QString()));
        KModalDialogHelper message(kMessage, [&](QWidget* d, KUiDriver& driver) {
            tips = KUiDriver::text(d, QStringLiteral("TipContent"));
            QVERIFY(driver.click(d, QStringLiteral("btnYesOK")));
        });
        QVERIFY(trigger());
        QVERIFY(helper.done());
        QVERIFY(message.done());
    }
    QCOMPARE(tips, kDeleteFailed);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(eventNames().last(), QStringLiteral("pdf_addevalue_deletepage_fail"));
    // The number of pages asked for, not of pages deleted: two were selected and none went.
    QCOMPARE(fields("pdf_addevalue_deletepage_fail").value("num"), QStringLiteral("2"));
    QVERIFY(!eventNames().contains("pdf_addevalue_deletepage_success"));
    QCOMPARE(pageTitles(), titles(1, 5));
}

// No pool to run the task: a failed deletion, not a dialog waiting for ever.
void tst_DeleteCommand::withoutPoolTheDeletionFails()
{
    QVERIFY(openFixture(5, listSelection({1})));
    // Wraps the test's own application and takes its place as the current one, so the command
    // finds the usual document and dialogs but no pool.
    KComPtr<NoPoolApplication> noPool = NoPoolApplication::create(m_app.get());
    static_cast<KxApplication*>(qApp)->setCoreApplication(noPool.get());
    QString tips;
    {
        KModalDialogHelper helper(kDialog, chooseAndConfirm(QString()));
        KModalDialogHelper message(kMessage, [&](QWidget* d, KUiDriver& driver) {
            tips = KUiDriver::text(d, QStringLiteral("TipContent"));
            QVERIFY(driver.click(d, QStringLiteral("btnYesOK")));
        });
        QVERIFY(trigger());
        QVERIFY(helper.done());
        QVERIFY(message.done());
    }
    QCOMPARE(tips, kDeleteFailed);
    QVERIFY(!QApplication::activeModalWidget());
    // Reported like a deletion the host refused: same message, same last event, document
    // unchanged.
    QCOMPARE(eventNames().last(), QStringLiteral("pdf_addevalue_deletepage_fail"));
    QCOMPARE(m_document->pageCount(), 5);
}

// Without a main window the confirm only posts a diagnostic to the host's diagnostics plug-in.
void tst_DeleteCommand::withoutMainWindowPostsADiagnostic()
{
    QVERIFY(openFixture(4, listSelection({1})));
    // Taken away after openFixture(), which sets it. Nothing has to be put back, because the next
    // test makes a new application.
    m_app->setMainWindow(nullptr);
    const QString log = QDir(KSettings::storeDirectory()).filePath("diagnostics.jsonl");
    // Removed first, so the lines found below were written by this run.
    QFile::remove(log);
    bool stillOpen = false;
    {
        KModalDialogHelper helper(kDialog, [&](QWidget* dialog, KUiDriver& driver) {
            QVERIFY(driver.click(dialog, QStringLiteral("QPushBtn_btnOk")));
            // OK neither deletes nor closes the dialog here, so the test has to cancel it before
            // trigger() can return.
            stillOpen = dialog->isVisible();
            QVERIFY(driver.click(dialog, QStringLiteral("QPushBtn_btnCancel")));
        });
        QVERIFY(trigger());
        QVERIFY(helper.done());
    }
    QVERIFY(stillOpen);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray lines = file.readAll();
    // On failure the whole log is printed, which shows what was posted instead.
    QVERIFY2(lines.contains("view or activemainwinodow is null"), lines.constData());
    QVERIFY(lines.contains("pdfpagedelete"));
    QVERIFY(lines.contains("onConfirm"));
    QCOMPARE(m_document->pageCount(), 4);
}

// Supplies main(). The .moc file is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
FOLIO_TEST_MAIN(tst_DeleteCommand)
#include "tst_deletecommand.moc"
