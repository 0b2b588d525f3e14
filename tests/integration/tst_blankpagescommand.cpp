// SPDX-License-Identifier: AGPL-3.0-or-later
#include "modulehost.h"

#include "foliotest.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "khostapplication.h"
#include "khostdialogs.h"
#include "kmodaldialoghelper.h"
#include "kpageactions.h"
#include "kpdffixtures.h"
#include "kpdfdocumentnotifier.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kthumbnailpanemodel.h"
#include "ksettings.h"
#include "kxdialogmanager.h"

#include <QElapsedTimer>
#include <QProcess>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>

// The blank-page command end to end: the real module loaded by path, the reference host with its
// own dialogs and detection, real PDF files; what is left checked with pdftotext on a saved copy.
class tst_BlankPagesCommand : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these three around the tests: initTestCase() once first, cleanup() after each
    // test function and each data row whether it passed or failed, and cleanupTestCase() once at
    // the end.
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    // The remaining slots are the tests, run in the order declared. A slot ending in _data fills
    // the table for the slot of the same name, which then runs once per row.
    void detectsExactlyTheLabelledBlankPages();
    void documentWithoutBlankPagesShowsTheHint();
    void threeBlankPagesAreAskedForAndDeletedInOneStep();
    void closingTheQuestionDeletesNothing_data();
    void closingTheQuestionDeletesNothing();
    void refusesToDeleteEveryPage_data();
    void refusesToDeleteEveryPage();
    void givenListSkipsTheDetection_data();
    void givenListSkipsTheDetection();
    void cancelDuringDetectionStopsIt();
    void cancelDuringDeletionSaysWhatWasDeleted();
    void closingTheDocumentDuringDeletionWaitsForIt();
    void secondCommandReusesTheManager();

private:
    // Makes a PDF the current document of a fresh host application. A file already written under
    // `name` is opened as it is, so a name must stand for one set of pages.
    bool open(const QString& name, const QVector<KPdfFixtures::Page>& pages);
    bool openWithBlanks(int pages, const QVector<int>& blank);
    // An empty list means the save or pdftotext failed. A blank page still has its entry, as an
    // empty string.
    QStringList pageTexts();
    QStringList eventNames() const;
    // Looks at the newest event of that name, which matters for pdf_func_result: a run that
    // detects and then deletes posts it twice, and this returns the deletion's. With no such event
    // the hash is empty, so a comparison fails with an empty value instead of reading past the
    // list.
    QHash<QString, QString> lastFields(const QString& name) const
    {
        const QList<KUsageEvent> e = KCoreApplication::instance()->getDcInfo()->events(name);
        return e.isEmpty() ? QHash<QString, QString>() : e.last().fields;
    }
    // Zero for either value removes its key, which puts the module back on its own default.
    void setDetectionSettings(int resolution, int threads);

    // The module is declared before the entry object, so it is destroyed after it. The entry's
    // code lives in that library, so the entry has to go first.
    std::unique_ptr<ModuleHost> m_module;
    std::unique_ptr<QObject> m_entry;
    std::unique_ptr<QWidget> m_window;
    KComPtr<KxDialogManager> m_dialogs;
    KComPtr<KHostApplication> m_app;
    KComPtr<KPdfHostDocument> m_document;
    // Shared by all tests of the run, so a PDF written for one data row serves the later rows that
    // ask for the same name.
    QTemporaryDir m_dir;
};

// Builds what outlives a single test: the loaded module, its entry object, a parent window and the
// dialog manager. The application and document are made anew by open(). A failed check here makes
// Qt Test skip all the tests.
void tst_BlankPagesCommand::initTestCase()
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
}

// Leaves the new application current, with the document and dialogs attached and the event log
// empty. On false a warning carries the reason, and callers stop with QVERIFY.
bool tst_BlankPagesCommand::open(const QString& name, const QVector<KPdfFixtures::Page>& pages)
{
    const QString path = m_dir.filePath(name);
    QString error;
    if (!QFileInfo::exists(path) && !KPdfFixtures::writePdf(path, pages, {}, &error)) {
        qWarning() << error;
        return false;
    }
    m_document = KPdfHostDocument::open(path, &error);
    if (!m_document) {
        qWarning() << error;
        return false;
    }
    // The application gets its dialogs and document before it becomes current, so a command
    // triggered afterwards finds both.
    m_app = KHostApplication::create();
    m_app->setDialogManager(m_dialogs.get());
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()),
                       m_document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
    // Tests compare the whole list of event names, so an event left from an earlier test or from
    // opening the file would break them.
    KCoreApplication::instance()->getDcInfo()->clear();
    return true;
}

// `pages` pages; page i+1 shows "Page i+1" unless its index is in `blank`.
bool tst_BlankPagesCommand::openWithBlanks(int pages, const QVector<int>& blank)
{
    // A default page has no title and so shows nothing; the loop gives a title to the pages that
    // must not be blank.
    QVector<KPdfFixtures::Page> list(pages);
    // Collects the blank indexes in ascending order, so the order and repeats in `blank` don't
    // matter: {5, 1, 3} of 7 pages gives "1,3,5,". The comma keeps {1, 2} apart from {12}.
    QByteArray key;
    for (int i = 0; i < pages; ++i) {
        if (blank.contains(i))
            key += QByteArray::number(i) + ',';
        else
            list[i].title = QStringLiteral("Page %1").arg(i + 1);
    }
    // The hash of the key is part of the name because open() reuses existing files: two 5-page
    // documents with different blank pages must not share one.
    const QString name = QStringLiteral("pages%1-%2").arg(pages).arg(qHash(key));
    return open(name + QStringLiteral(".pdf"), list);
}

// Writes the two values the detection runs with. They are stored settings and outlast the test
// that sets them, so cleanup() removes them again.
void tst_BlankPagesCommand::setDetectionSettings(int resolution, int threads)
{
    KSettings store;
    store.beginGroup(QStringLiteral("BlankPages"));
    if (resolution > 0)
        store.setValue(QStringLiteral("resolution"), resolution);
    else
        store.remove(QStringLiteral("resolution"));
    if (threads > 0)
        store.setValue(QStringLiteral("threads"), threads);
    else
        store.remove(QStringLiteral("threads"));
    // Written out now, before the command is triggered.
    store.sync();
}

// Takes down what open() built, in an order that matters: withdraw the application, stop its pool,
// then release application and document. Both pointers may be null here, when open() failed or the
// test let go of the document itself.
void tst_BlankPagesCommand::cleanup()
{
    // Without this the slow setup of cancelDuringDetectionStopsIt() would carry over into the
    // tests after it.
    setDetectionSettings(0, 0);
    // The current application was set from a plain pointer, so it is withdrawn before m_app lets
    // go of the object.
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    if (m_app)
        m_app->shutdownThreadPool(10000);
    m_app.reset();
    m_document.reset();
}

// The entry object is deleted while m_module still has the library loaded, because its destructor
// is module code. The dialog manager goes before the window it was given as parent.
void tst_BlankPagesCommand::cleanupTestCase()
{
    m_entry.reset();
    m_dialogs.reset();
    m_window.reset();
}

// Each page's text, read back by poppler from a saved copy, simplified.
QStringList tst_BlankPagesCommand::pageTexts()
{
    // One file name for all calls, so each call replaces the copy left by the one before.
    const QString out = m_dir.filePath(QStringLiteral("check.pdf"));
    QString error;
    if (!m_document->saveAs(out, true, &error)) {
        qWarning() << "save failed:" << error;
        return {};
    }
    QProcess p;
    // The "-" sends the text to standard output. If pdftotext can't be started the wait returns
    // false, and the caller sees an empty list.
    p.start(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    // pdftotext ends each page with a form feed, so four pages split into five parts, the last one
    // empty. With no output at all the split gives one empty part, and removing it leaves an empty
    // list.
    QStringList texts = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'));
    texts.removeLast(); // after the last page's form feed
    for (QString& t : texts)
        t = t.simplified();
    return texts;
}

// Names in the order posted, repeats included, so a test can check the sequence of a whole run.
QStringList tst_BlankPagesCommand::eventNames() const
{
    QStringList names;
    for (const KUsageEvent& e : KCoreApplication::instance()->getDcInfo()->events())
        names << e.name;
    return names;
}

// Puts one page of each labelled kind into a single document and expects the detection to name the
// labelled blank ones and no others. It then checks the result in four ways: page count, saved
// text, a second detection and the posted events.
void tst_BlankPagesCommand::detectsExactlyTheLabelledBlankPages()
{
    QVector<KPdfFixtures::Page> pages;
    QVector<int> blank;
    QStringList kept;
    const QVector<KPdfFixtures::LabelledPage> kinds = KPdfFixtures::labelledBlankKinds();
    // The page index equals the index in `kinds`, so `blank` comes out ascending, the order
    // blankPages() is compared in.
    for (int i = 0; i < kinds.size(); ++i) {
        pages << kinds[i].page;
        if (kinds[i].blank)
            blank << i;
    }
    QVERIFY(open(QStringLiteral("labelled.pdf"), pages));

    QString question;
    // The helper has to exist before trigger(): the call is direct and comes back after the
    // dialogs are answered, so this callback is what answers them.
    KModalDialogHelper confirm(QStringLiteral("KLiteContentDlg"),
                               [&](QWidget* d, KUiDriver& driver) {
                                   question = KUiDriver::text(d, QStringLiteral("liteContent"));
                                   driver.click(d, QStringLiteral("liteButton0"));
                               });
    QVERIFY(
        ModuleHost::trigger(m_entry.get(), KActionDeleteBlankPages, KDeleteBlankFromThumbnailList));
    QVERIFY(confirm.done());
    // Read after the deletion, yet still in the numbering from before it: these are the indexes
    // the detection found, not positions in the shortened document.
    QCOMPARE(m_document->blankPages(), blank);
    QCOMPARE(question,
             QStringLiteral("Are there currently %1 empty pages? Are you sure you want to "
                            "delete them?")
                 .arg(blank.size()));
    QCOMPARE(m_document->pageCount(), kinds.size() - blank.size());
    // What is left has no blank page, and the page with text and the page number are there.
    const QStringList texts = pageTexts();
    // pageCount() speaks for the document in memory; this count comes from the saved file.
    QCOMPARE(texts.size(), kinds.size() - blank.size());
    QVERIFY(texts.contains(QStringLiteral("Page 2")));
    QVERIFY(texts.contains(QStringLiteral("8")));
    // Calls the document's detection directly, without the command, so an empty answer doesn't
    // depend on what the module reports.
    QVector<int> none;
    QCOMPARE(m_document->DetectEmptyPages(&none, nullptr), S_OK);
    QVERIFY(none.isEmpty());

    // The first pdf_func_result belongs to the detection and the second to the deletion. The click
    // on the question is posted after the deletion has finished, not when the button is pressed.
    QCOMPARE(eventNames(), (QStringList{"pdf_func_source", "pdf_func_result", "pdf_dialog_pop",
                                        "pdf_func_result", "pdf_dialog_click"}));
    QCOMPARE(KCoreApplication::instance()
                 ->getDcInfo()
                 ->events("pdf_func_source")
                 .value(0)
                 .fields.value("source"),
             QStringLiteral("thumbnail_list"));
    QCOMPARE(lastFields("pdf_func_result").value("result"), QStringLiteral("success"));
    QCOMPARE(lastFields("pdf_func_result").value("button1"), QString::number(blank.size()));
    QCOMPARE(lastFields("pdf_dialog_click").value("button"), QStringLiteral("delete"));
}

// The hint uses the same dialog class as the question, so the test tells them apart by text and
// buttons: "ok" on the first button and no visible cancel button.
void tst_BlankPagesCommand::documentWithoutBlankPagesShowsTheHint()
{
    QVERIFY(openWithBlanks(5, {}));
    QString content;
    // Starts with the value that fails, so the test can't pass if the callback is not run.
    bool cancelShown = true;
    KModalDialogHelper hint(QStringLiteral("KLiteContentDlg"), [&](QWidget* d, KUiDriver& driver) {
        content = KUiDriver::text(d, QStringLiteral("liteContent"));
        cancelShown = KUiDriver::isVisible(d, QStringLiteral("liteButton2"));
        QCOMPARE(KUiDriver::text(d, QStringLiteral("liteButton0")), QStringLiteral("ok"));
        driver.click(d, QStringLiteral("liteButton0"));
    });
    // The bare 5 is the entrance index, expected below as the source "tab_page_menu".
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionDeleteBlankPages, 5));
    QVERIFY(hint.done());
    QCOMPARE(content, QStringLiteral("There is no blank page in the current document"));
    QVERIFY(!cancelShown);
    QCOMPARE(m_document->pageCount(), 5);
    // One result, from the detection, and no click event: dismissing the hint is not reported as
    // an answer.
    QCOMPARE(eventNames(), (QStringList{"pdf_func_source", "pdf_func_result", "pdf_dialog_pop"}));
    QCOMPARE(lastFields("pdf_func_source").value("source"), QStringLiteral("tab_page_menu"));
    QCOMPARE(lastFields("pdf_func_result").value("result"), QStringLiteral("detectimesuccess"));
    QCOMPARE(lastFields("pdf_dialog_pop").value("dialogname"), QStringLiteral("noblankpage"));
}

void tst_BlankPagesCommand::threeBlankPagesAreAskedForAndDeletedInOneStep()
{
    // Indexes 1, 3 and 5 are pages 2, 4 and 6. No two are neighbours, so they can't be removed as
    // one range, and pages 1, 3, 5 and 7 must remain.
    QVERIFY(openWithBlanks(7, {1, 3, 5}));
    // A range-form selection the deletion must not follow.
    m_document->view()->thumbnailPane()->setSelection({0, 1, 2});
    QString question;
    KModalDialogHelper confirm(QStringLiteral("KLiteContentDlg"),
                               [&](QWidget* d, KUiDriver& driver) {
                                   question = KUiDriver::text(d, QStringLiteral("liteContent"));
                                   driver.click(d, QStringLiteral("liteButton0"));
                               });
    QVERIFY(
        ModuleHost::trigger(m_entry.get(), KActionDeleteBlankPages, KDeleteBlankFromPageTabMenu));
    QVERIFY(confirm.done());
    QCOMPARE(question, QStringLiteral("Are there currently 3 empty pages? Are you sure you want to "
                                      "delete them?"));
    QCOMPARE(pageTexts(), (QStringList{"Page 1", "Page 3", "Page 5", "Page 7"}));
    // After a single undo nothing is left to undo and all 7 pages are back, so the three separate
    // pages were deleted as one step.
    QVERIFY(m_document->canUndo());
    QVERIFY(m_document->undo());
    QVERIFY(!m_document->canUndo());
    QCOMPARE(m_document->pageCount(), 7);
}

// Two ways of saying no, each with the value that pdf_dialog_click must report for it.
void tst_BlankPagesCommand::closingTheQuestionDeletesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("posted");
    QTest::addRow("title close") << "liteClose"
                                 << "close";
    QTest::addRow("cancel button") << "liteButton2"
                                   << "cancel";
}

void tst_BlankPagesCommand::closingTheQuestionDeletesNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, posted);
    QVERIFY(openWithBlanks(4, {2}));
    KModalDialogHelper close(QStringLiteral("KLiteContentDlg"),
                             [&](QWidget* d, KUiDriver& driver) { driver.click(d, button); });
    QVERIFY(
        ModuleHost::trigger(m_entry.get(), KActionDeleteBlankPages, KDeleteBlankFromPageBottom));
    QVERIFY(close.done());
    QCOMPARE(m_document->pageCount(), 4);
    // Besides the page count, an empty undo stack shows that nothing was deleted and put back.
    QVERIFY(!m_document->canUndo());
    QCOMPARE(lastFields("pdf_dialog_click").value("button"), posted);
    // The one result is the detection's. A deletion that had started would have added a second.
    QCOMPARE(KCoreApplication::instance()->getDcInfo()->events("pdf_func_result").size(), 1);
}

// All rows use a two-page document. Both lists have three entries for those two pages, so
// comparing the length of the list with the page count would miss that no page would remain.
void tst_BlankPagesCommand::refusesToDeleteEveryPage_data()
{
    QTest::addColumn<QVariant>("given"); // invalid: detected
    QTest::addRow("two blank pages, detected") << QVariant();
    // Duplicates must not hide that every page is named.
    QTest::addRow("a list naming a page twice") << QVariant::fromValue(QVector<int>{0, 1, 1});
    // Index 2 lies past the end of two pages. Without it the list still names both pages, so the
    // refusal must come all the same.
    QTest::addRow("a list with a page beyond the end")
        << QVariant::fromValue(QVector<int>{1, 0, 2});
}

// The refusal comes after the question has been confirmed, so two dialogs are answered in one run.
// Their helpers wait for different dialog classes and are both set up before the trigger.
void tst_BlankPagesCommand::refusesToDeleteEveryPage()
{
    QFETCH(QVariant, given);
    QVERIFY(openWithBlanks(2, {0, 1}));
    KModalDialogHelper confirm(
        QStringLiteral("KLiteContentDlg"),
        [](QWidget* d, KUiDriver& driver) { driver.click(d, QStringLiteral("liteButton0")); });
    QString refusal;
    KModalDialogHelper message(QStringLiteral("KxHostMessageDialog"),
                               [&](QWidget* d, KUiDriver& driver) {
                                   refusal = KUiDriver::text(d, QStringLiteral("TipContent"));
                                   driver.click(d, QStringLiteral("btnYesOK"));
                               });
    QVariantMap params{{QStringLiteral("action"), int(KActionDeleteBlankPages)},
                       {QStringLiteral("index"), int(KDeleteBlankFromPageTabMenu)}};
    // An invalid variant leaves the key out, and the command then detects the blank pages itself.
    if (given.isValid())
        params.insert(QStringLiteral("emptyPageData"), given);
    QVERIFY(ModuleHost::trigger(m_entry.get(), params));
    QVERIFY(confirm.done());
    QVERIFY(message.done());
    QCOMPARE(refusal, QStringLiteral("can not delete all pages.Must keep at least one page."));
    QCOMPARE(m_document->pageCount(), 2);
    QVERIFY(!m_document->canUndo());
}

// Indexes in `given` count from 0 and titles in `left` from 1: {3, 1} removes "Page 4" and "Page
// 2". An empty list and a value that is no list both lead to the hint.
void tst_BlankPagesCommand::givenListSkipsTheDetection_data()
{
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QStringList>("left"); // empty: the hint, nothing deleted
    QTest::addRow("empty vector") << QVariant::fromValue(QVector<int>()) << QStringList();
    QTest::addRow("not a list") << QVariant(QStringLiteral("none")) << QStringList();
    QTest::addRow("pages 2 and 4, in the host's order")
        << QVariant::fromValue(QVector<int>{3, 1}) << QStringList{"Page 1", "Page 3", "Page 5"};
    QTest::addRow("a variant list")
        << QVariant(QVariantList{1}) << QStringList{"Page 1", "Page 3", "Page 4", "Page 5"};
}

void tst_BlankPagesCommand::givenListSkipsTheDetection()
{
    QFETCH(QVariant, given);
    QFETCH(QStringList, left);
    // No page of this document is blank, so whatever gets deleted can come only from the given
    // list.
    QVERIFY(openWithBlanks(5, {}));
    QString content;
    KModalDialogHelper dialog(QStringLiteral("KLiteContentDlg"),
                              [&](QWidget* d, KUiDriver& driver) {
                                  content = KUiDriver::text(d, QStringLiteral("liteContent"));
                                  driver.click(d, QStringLiteral("liteButton0"));
                              });
    QVERIFY(ModuleHost::trigger(m_entry.get(),
                                {{QStringLiteral("action"), int(KActionDeleteBlankPages)},
                                 {QStringLiteral("emptyPageData"), given}}));
    QVERIFY(dialog.done());
    if (left.isEmpty()) {
        QCOMPARE(content, QStringLiteral("There is no blank page in the current document"));
        // No pdf_func_result between the two events: that is the sign that no detection ran.
        // Compare documentWithoutBlankPagesShowsTheHint(), where it is posted.
        QCOMPARE(eventNames(), (QStringList{"pdf_func_source", "pdf_dialog_pop"}));
        QCOMPARE(m_document->pageCount(), 5);
    } else {
        // The question names the number of pages to go: with {3, 1} three titles are left, so 5 -
        // 3 = 2 must appear.
        QVERIFY2(content.contains(QString::number(5 - left.size())), qPrintable(content));
        QCOMPARE(pageTexts(), left);
    }
}

void tst_BlankPagesCommand::cancelDuringDetectionStopsIt()
{
    // Slow enough that the cancel comes long before the end: one thread, fine resolution.
    setDetectionSettings(300, 1);
    QVector<int> blank(3000);
    // Fills in 0 to 2999, so all 3000 pages are blank.
    std::iota(blank.begin(), blank.end(), 0);
    QVERIFY(openWithBlanks(3000, blank));
    QElapsedTimer second;
    bool secondReturned = false;
    KModalDialogHelper cancel(
        QStringLiteral("KxHostProgressDialog"),
        [&](QWidget* d, KUiDriver& driver) {
            // A second command meanwhile returns at once, with nothing new started.
            second.start();
            // Runs inside the first command, which is still waiting on its progress dialog. True
            // means just that the call was made; the elapsed time is what shows that it did not
            // wait for the detection.
            secondReturned = ModuleHost::trigger(m_entry.get(), KActionDeleteBlankPages);
            QVERIFY(second.elapsed() < 2000);
            driver.click(d, QStringLiteral("btnCancel"));
        },
        20000);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionDeleteBlankPages));
    QVERIFY(cancel.done());
    QVERIFY(secondReturned);
    QCOMPARE(m_document->pageCount(), 3000);
    // Stopped part-way: pages not examined keep no score.
    const QVector<double> scores = m_document->blankPageScores();
    QCOMPARE(scores.size(), 3000);
    QVERIFY(scores.contains(-1.0));
    // The second pdf_func_source comes from the command triggered inside the callback. It has no
    // dialog or result of its own; the one result is that of the cancelled first command.
    QCOMPARE(eventNames(), (QStringList{"pdf_func_source", "pdf_dialog_pop", "pdf_func_source",
                                        "pdf_func_result"}));
    QCOMPARE(lastFields("pdf_func_result").value("result"), QStringLiteral("detectimefail"));
}

// Cancels at a known point. The deletion is held after 200 of 1500 units until Cancel has been
// pressed, so the outcome doesn't depend on the speed of the machine. The hook blocks the thread
// that deletes while the dialog callbacks go on in the test's thread.
void tst_BlankPagesCommand::cancelDuringDeletionSaysWhatWasDeleted()
{
    QVector<int> blank;
    // Odd indexes from 1 to 2999: 1500 blank pages, with a page to keep between any two of them.
    for (int i = 1; i < 3000; i += 2)
        blank << i;
    QVERIFY(openWithBlanks(3000, blank));
    std::mutex lock;
    std::condition_variable released;
    bool cancelPressed = false;
    // Atomic because the hook writes it on the deleting thread while the dialog callback polls it
    // without taking the lock.
    std::atomic<int> heldAt{-1};
    m_document->setOperationUnitHookForTesting([&](int done, int total) {
        // Deletion units only: the detection reports pages of the same total.
        if (done != 200 || total != blank.size())
            return;
        // Set before the wait, to tell the dialog callback that the deletion stands still. The
        // wait ends after ten seconds even without a cancel, so a failed callback can't block the
        // run for good.
        heldAt = done;
        std::unique_lock<std::mutex> guard(lock);
        released.wait_for(guard, std::chrono::seconds(10), [&] { return cancelPressed; });
    });
    // Declared out here because the helper is created inside the confirm callback but has to live
    // until the progress dialog appears, after that callback has returned.
    std::unique_ptr<KModalDialogHelper> cancel;
    KModalDialogHelper confirm(
        QStringLiteral("KLiteContentDlg"),
        [&](QWidget* d, KUiDriver& driver) {
            // The deletion's progress dialog only: a slow detection shows one too.
            cancel = std::make_unique<KModalDialogHelper>(
                QStringLiteral("KxHostProgressDialog"),
                [&](QWidget* d, KUiDriver& driver) {
                    // The order matters: wait until the deletion is held, press Cancel, then let
                    // it go on. Released before the click, it could finish all 1500 pages first.
                    QVERIFY(driver.waitUntil([&] { return heldAt.load() == 200; }, 10000));
                    driver.click(d, QStringLiteral("btnCancel"));
                    // The flag changes under the lock the waiting thread uses for its test, so the
                    // notification can't fall between that test and its going to sleep.
                    std::lock_guard<std::mutex> guard(lock);
                    cancelPressed = true;
                    released.notify_all();
                },
                20000);
            driver.click(d, QStringLiteral("liteButton0"));
        },
        20000);
    QString said;
    KModalDialogHelper message(
        QStringLiteral("KxHostMessageDialog"),
        [&](QWidget* d, KUiDriver& driver) {
            said = KUiDriver::text(d, QStringLiteral("TipContent"));
            driver.click(d, QStringLiteral("btnYesOK"));
        },
        20000);
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionDeleteBlankPages));
    QVERIFY(confirm.done());
    QVERIFY(cancel && cancel->done());
    QVERIFY(message.done());
    // The hook refers to local variables of this function, so it is taken off while they still
    // exist.
    m_document->setOperationUnitHookForTesting({});
    const int deleted = 3000 - m_document->pageCount();
    // A range and not exactly 200, because further units may be done before the cancel takes
    // effect. The message must then name the actual number.
    QVERIFY2(deleted >= 200 && deleted < blank.size(), qPrintable(QString::number(deleted)));
    QCOMPARE(said,
             QStringLiteral("The deletion was cancelled: %1 of the %2 blank pages were deleted.")
                 .arg(deleted)
                 .arg(blank.size()));
    QCOMPARE(lastFields("pdf_func_result").value("result"), QStringLiteral("fail"));
    QCOMPARE(lastFields("pdf_func_result").value("failreason"), QStringLiteral("user cancel"));
    // The part deleted is one step.
    QVERIFY(m_document->undo());
    QCOMPARE(m_document->pageCount(), 3000);
}

// The host lets go of its document while the deletion runs (a file closed or another opened):
// the command's own reference keeps it until the deletion has ended, then lets it go.
void tst_BlankPagesCommand::closingTheDocumentDuringDeletionWaitsForIt()
{
    // Even indexes below 600: 300 blank pages, of which the hook holds the deletion at 100.
    QVector<int> blank;
    for (int i = 0; i < 600; i += 2)
        blank << i;
    QVERIFY(openWithBlanks(600, blank));
    std::mutex lock;
    std::condition_variable released;
    bool closed = false;
    std::atomic<int> heldAt{-1};
    m_document->setOperationUnitHookForTesting([&](int done, int total) {
        if (done != 100 || total != blank.size())
            return;
        heldAt = done;
        std::unique_lock<std::mutex> guard(lock);
        released.wait_for(guard, std::chrono::seconds(10), [&] { return closed; });
    });
    // A QPointer turns null when its object is destroyed, so the document's notifier shows whether
    // the document is still there without keeping it alive.
    QPointer<KPdfDocumentNotifier> alive = m_document->notifier();
    bool aliveWhileRunning = false;
    std::unique_ptr<KModalDialogHelper> progress;
    KModalDialogHelper confirm(
        QStringLiteral("KLiteContentDlg"),
        [&](QWidget* d, KUiDriver& driver) {
            progress = std::make_unique<KModalDialogHelper>(
                QStringLiteral("KxHostProgressDialog"),
                [&](QWidget*, KUiDriver& driver) {
                    QVERIFY(driver.waitUntil([&] { return heldAt.load() == 100; }, 10000));
                    // Drops the application's hold on the document and then the test's own, while
                    // the deletion is stopped in the middle. What keeps it after that is the
                    // command.
                    m_app->setDocument(nullptr, nullptr, nullptr);
                    m_document.reset();
                    // Read before the deletion is released, so it can't have been kept by a run
                    // that has already ended.
                    aliveWhileRunning = bool(alive);
                    std::lock_guard<std::mutex> guard(lock);
                    closed = true;
                    released.notify_all();
                },
                20000);
            driver.click(d, QStringLiteral("liteButton0"));
        },
        20000);
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionDeleteBlankPages));
    QVERIFY(confirm.done());
    QVERIFY(progress && progress->done());
    QVERIFY(aliveWhileRunning);
    // Losing the host's references doesn't count as a cancel: the deletion runs to its end.
    QCOMPARE(lastFields("pdf_func_result").value("result"), QStringLiteral("success"));
    // The command has ended: nothing holds the document any more.
    QTRY_VERIFY_WITH_TIMEOUT(!alive, 5000);
}

// Runs the command twice through the same entry object on the same document. Both dialogs are of
// the same class with liteButton0 as the accepting button, so one callback answers the question in
// round 0 and the hint in round 1.
void tst_BlankPagesCommand::secondCommandReusesTheManager()
{
    QVERIFY(openWithBlanks(6, {0, 5}));
    for (int round = 0; round < 2; ++round) {
        KModalDialogHelper dialog(
            QStringLiteral("KLiteContentDlg"),
            [](QWidget* d, KUiDriver& driver) { driver.click(d, QStringLiteral("liteButton0")); });
        QVERIFY(ModuleHost::trigger(m_entry.get(), KActionDeleteBlankPages));
        QVERIFY(dialog.done());
    }
    // The first run deleted both; the second found none and said so.
    QCOMPARE(pageTexts(), (QStringList{"Page 2", "Page 3", "Page 4", "Page 5"}));
    QCOMPARE(lastFields("pdf_dialog_pop").value("dialogname"), QStringLiteral("noblankpage"));
}

// Supplies main(). The casts of qApp to KxApplication above need the application object to be of
// that class. The .moc include follows because the Q_OBJECT class is defined in this source file.
FOLIO_TEST_MAIN(tst_BlankPagesCommand)
#include "tst_blankpagescommand.moc"
