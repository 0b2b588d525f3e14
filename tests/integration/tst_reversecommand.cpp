// SPDX-License-Identifier: AGPL-3.0-or-later
#include "modulehost.h"

#include "foliotest.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "khostapplication.h"
#include "khostdialogs.h"
#include "kmodaldialoghelper.h"
#include "kpageactions.h"
#include "kpdfeditingknobs.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kxdialogmanager.h"

#include <QProcess>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The reverse command end to end: the real module loaded by path, the reference host with its
// own dialogs, real PDF files; page order checked with pdftotext on the saved result.
class tst_ReverseCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void reversesTheWholeDocument_data();
    void reversesTheWholeDocument();
    void closingTheQuestionChangesNothing_data();
    void closingTheQuestionChangesNothing();
    void cancelInProgressRestoresTheOrder();
    void unsavedEditorContentIsDiscardedOnContinue();
    void refusedByThePreconditionsPostsOnlyTheSource();
    void secondCommandReversesAgain();

private:
    // Prepares each test: gets a numbered PDF of the given length, opens it, and installs a new
    // host application around it. Returns false when the file can't be written or opened, so
    // callers wrap it in QVERIFY.
    bool openFixture(int pages);
    QStringList pageTitles();
    QStringList eventNames() const;
    QList<KUsageEvent> events(const QString& name) const
    {
        return KCoreApplication::instance()->getDcInfo()->events(name);
    }

    // Members are destroyed in reverse order, so the module declared first outlives the entry
    // object it created. cleanupTestCase() doesn't reset it and leaves it to the destructor.
    std::unique_ptr<ModuleHost> m_module;
    std::unique_ptr<QObject> m_entry;
    std::unique_ptr<QWidget> m_window;
    KComPtr<KxDialogManager> m_dialogs;
    KComPtr<KHostApplication> m_app;
    KComPtr<KPdfHostDocument> m_document;
    QTemporaryDir m_dir;
};

void tst_ReverseCommand::initTestCase()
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

bool tst_ReverseCommand::openFixture(int pages)
{
    const QString path = m_dir.filePath(QStringLiteral("pages%1.pdf").arg(pages));
    // The file is written once per page count and then shared: every test that asks for five pages
    // opens the same pages5.pdf. Results must therefore be saved elsewhere, as pageTitles() does
    // with check.pdf.
    if (!QFileInfo::exists(path) && !KPdfFixtures::writeNumberedPdf(path, pages, QSizeF(595, 842)))
        return false;
    QString error;
    m_document = KPdfHostDocument::open(path, &error);
    if (!m_document) {
        qWarning() << error;
        return false;
    }
    m_app = KHostApplication::create();
    m_app->setDialogManager(m_dialogs.get());
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()), m_document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
    // The event log is reached through the global application object. Clearing it here, after the
    // document is set, lets the tests compare the complete list of names with what one command
    // posted.
    KCoreApplication::instance()->getDcInfo()->clear();
    return true;
}

void tst_ReverseCommand::cleanup()
{
    // The order matters: the global pointer is cleared while the application still exists, the
    // pool gets up to ten seconds to finish, and only then are the application and its document
    // released.
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    // Null when openFixture() failed before it created the application; cleanup() runs after a
    // failed test too.
    if (m_app)
        m_app->shutdownThreadPool(10000);
    m_app.reset();
    m_document.reset();
}

void tst_ReverseCommand::cleanupTestCase()
{
    // The entry object comes from the module, so it goes while the module is still loaded. The
    // dialog manager was given the window as parent, so it is released before the window.
    m_entry.reset();
    m_dialogs.reset();
    m_window.reset();
}

// The "Page N" title of every page, in order, read back by poppler from a saved copy.
QStringList tst_ReverseCommand::pageTitles()
{
    const QString out = m_dir.filePath(QStringLiteral("check.pdf"));
    QString error;
    // A failed save gives an empty list. No test expects an empty list, so the failure shows up in
    // the caller's comparison instead of passing unnoticed.
    if (!m_document->saveAs(out, true, &error)) {
        qWarning() << "save failed:" << error;
        return {};
    }
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), out, QStringLiteral("-")});
    // Also false when pdftotext couldn't be started, so a machine without the tool fails the
    // comparison rather than hanging.
    if (!p.waitForFinished(30000))
        return {};
    QStringList titles;
    // pdftotext ends each page with a form feed. The piece after the last one is empty and is
    // skipped, otherwise a five-page file would seem to have six pages.
    for (const QString& page : QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page (\\d+)")).match(page);
        // A page with text but no title adds an empty string, which keeps the later titles at
        // their own positions.
        titles << (m.hasMatch() ? m.captured(0) : QString());
    }
    return titles;
}

QStringList tst_ReverseCommand::eventNames() const
{
    QStringList names;
    for (const KUsageEvent& e : KCoreApplication::instance()->getDcInfo()->events())
        names << e.name;
    return names;
}

// Expected titles from one number to the other, both included, counting down when `from` is the
// larger: titles(5, 1) gives "Page 5" to "Page 1", and titles(1, 1) gives the single "Page 1".
static QStringList titles(int from, int to)
{
    QStringList r;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        r << QStringLiteral("Page %1").arg(i);
    return r;
}

// `index` is the entrance passed with the command and `source` the name expected for it in the
// first event. The last row covers two edges at once: an entrance reported with an empty source,
// and a document whose reversed order equals its original one.
void tst_ReverseCommand::reversesTheWholeDocument_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QVariant>("index");
    QTest::addColumn<QString>("source");
    QTest::addRow("five pages from the page tab")
        << 5 << QVariant(KReverseFromPageTab) << "page_tab";
    QTest::addRow("six pages from the thumbnails")
        << 6 << QVariant(KReverseFromThumbnailList) << "thumbnail_list";
    QTest::addRow("one page, other entrance") << 1 << QVariant(4) << "";
}

void tst_ReverseCommand::reversesTheWholeDocument()
{
    QFETCH(int, pages);
    QFETCH(QVariant, index);
    QFETCH(QString, source);
    QVERIFY(openFixture(pages));

    QString question;
    // Must exist before the command is triggered: the question opens and is answered during
    // trigger(), and done() is checked right afterwards without waiting. The text is copied out in
    // the callback because the dialog is only at hand there.
    KModalDialogHelper helper(QStringLiteral("KLiteContentDlg"), [&](QWidget* dialog, KUiDriver& driver) {
        question = KUiDriver::text(dialog, QStringLiteral("liteContent"));
        driver.click(dialog, QStringLiteral("liteButton0"));
    });
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionReversePages, index));
    QVERIFY(helper.done());
    QVERIFY2(question.contains(QString::number(pages)), qPrintable(question));

    QCOMPARE(pageTitles(), titles(pages, 1));
    // The order is part of the check: the click on the question is posted after the result of the
    // reversal, not when the button is pressed.
    QCOMPARE(eventNames(), (QStringList{"pdf_func_source", "pdf_dialog_pop", "pdf_func_result", "pdf_dialog_click"}));
    QCOMPARE(events("pdf_func_source").value(0).fields.value("source"), source);
    const QHash<QString, QString> result = events("pdf_func_result").value(0).fields;
    QCOMPARE(result.value("result"), QStringLiteral("success"));
    QCOMPARE(result.value("failreason"), QString());
    // This field carries the page count, so the six-page row expects "6".
    QCOMPARE(result.value("button2"), QString::number(pages));
    QCOMPARE(events("pdf_dialog_click").value(0).fields.value("button"), QStringLiteral("confirm"));
}

void tst_ReverseCommand::closingTheQuestionChangesNothing_data()
{
    QTest::addColumn<QString>("button"); // empty: Escape
    QTest::addColumn<QString>("posted");
    QTest::addRow("title close") << "liteClose" << "close";
    QTest::addRow("cancel button") << "liteButton2" << "cancel";
    // Escape has no button name of its own, and it must be posted just like the title bar's close
    // button.
    QTest::addRow("escape") << "" << "close";
}

void tst_ReverseCommand::closingTheQuestionChangesNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, posted);
    QVERIFY(openFixture(5));
    KModalDialogHelper helper(QStringLiteral("KLiteContentDlg"), [&](QWidget* dialog, KUiDriver& driver) {
        if (button.isEmpty())
            driver.pressKey(dialog, QString(), Qt::Key_Escape);
        else
            driver.click(dialog, button);
    });
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionReversePages, KReverseFromPageTab));
    QVERIFY(helper.done());
    QCOMPARE(pageTitles(), titles(1, 5));
    // No pdf_func_result: a question that is turned down never starts the operation, so there is
    // no outcome to report.
    QCOMPARE(eventNames(), (QStringList{"pdf_func_source", "pdf_dialog_pop", "pdf_dialog_click"}));
    QCOMPARE(events("pdf_dialog_click").value(0).fields.value("button"), posted);
}

void tst_ReverseCommand::cancelInProgressRestoresTheOrder()
{
    QVERIFY(openFixture(2000));
    // Holds the reversal part-way until the cancel has been pressed.
    std::mutex lock;
    std::condition_variable released;
    bool cancelPressed = false;
    // Atomic because the hook writes it before taking the lock and the dialog callback polls it
    // without the lock. -1 means the hold point hasn't been reached.
    std::atomic<int> heldAt{-1};
    // Every unit but number 300 passes straight through. There the wait ends when the cancel is
    // flagged, or after ten seconds so that a missing dialog can't block the test for good. The
    // predicate also covers a notification sent before the wait began.
    m_document->setOperationUnitHookForTesting([&](int done, int) {
        if (done != 300)
            return;
        heldAt = done;
        std::unique_lock<std::mutex> guard(lock);
        released.wait_for(guard, std::chrono::seconds(10), [&] { return cancelPressed; });
    });

    KModalDialogHelper confirm(QStringLiteral("KLiteContentDlg"), [](QWidget* dialog, KUiDriver& driver) {
        driver.click(dialog, QStringLiteral("liteButton0"));
    });
    KModalDialogHelper cancel(QStringLiteral("KxHostProgressDialog"), [&](QWidget* dialog, KUiDriver& driver) {
        QVERIFY(driver.waitUntil([&] { return heldAt.load() == 300; }, 10000));
        // Click first, then release. With the flag set first, the reversal could run to its end
        // before the cancel arrived.
        driver.click(dialog, QStringLiteral("btnCancel"));
        std::lock_guard<std::mutex> guard(lock);
        cancelPressed = true;
        released.notify_all();
    }, 15000);
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionReversePages, KReverseFromPageTab));
    QVERIFY(confirm.done());
    QVERIFY(cancel.done());
    // The hook refers to the mutex, the condition and the flags on this stack frame, so it is
    // taken out before they go away.
    m_document->setOperationUnitHookForTesting({});

    QCOMPARE(pageTitles(), titles(1, 2000));
    QCOMPARE(eventNames(), (QStringList{"pdf_func_source", "pdf_dialog_pop", "pdf_func_result", "pdf_dialog_click"}));
    const QHash<QString, QString> result = events("pdf_func_result").value(0).fields;
    QCOMPARE(result.value("result"), QStringLiteral("fail"));
    QCOMPARE(result.value("failreason"), QStringLiteral("user cancel"));
    // Still "confirm": this event is about the question, which was accepted. The later cancel
    // shows only in the result's failreason.
    QCOMPARE(events("pdf_dialog_click").value(0).fields.value("button"), QStringLiteral("confirm"));
}

void tst_ReverseCommand::unsavedEditorContentIsDiscardedOnContinue()
{
    QVERIFY(openFixture(5));
    KPdfEditingKnobs knobs;
    knobs.unsavedContent = 1;
    knobs.modified = true;
    knobs.hasActiveEditor = true;
    m_document->setEditingKnobs(knobs);

    KModalDialogHelper ask(QStringLiteral("KxHostMessageDialog"), [](QWidget* dialog, KUiDriver& driver) {
        // The dialog's No button carries the label for going on, so clicking btnNo here means
        // continuing, not refusing.
        QCOMPARE(KUiDriver::text(dialog, QStringLiteral("btnNo")), QStringLiteral("Continue to reverse"));
        driver.click(dialog, QStringLiteral("btnNo"));
    });
    KModalDialogHelper confirm(QStringLiteral("KLiteContentDlg"), [](QWidget* dialog, KUiDriver& driver) {
        driver.click(dialog, QStringLiteral("liteButton0"));
    });
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionReversePages, KReverseFromPageTab));
    QVERIFY(ask.done());
    QVERIFY(confirm.done());
    // Was set to 1 above; 0 shows that the command dropped the pending content before it reversed
    // the pages.
    QCOMPARE(m_document->editingKnobs().unsavedContent, 0);
    QCOMPARE(pageTitles(), titles(5, 1));
}

void tst_ReverseCommand::refusedByThePreconditionsPostsOnlyTheSource()
{
    QVERIFY(openFixture(5));
    KPdfEditingKnobs knobs;
    knobs.blocking = 1;
    m_document->setEditingKnobs(knobs);
    // No dialog helper is set up, as the command has to return without asking anything. trigger()
    // still reports true: a refusal is not a failure to run the command.
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionReversePages, KReverseFromPageTab));
    QCOMPARE(eventNames(), QStringList{"pdf_func_source"});
    QCOMPARE(pageTitles(), titles(1, 5));
}

void tst_ReverseCommand::secondCommandReversesAgain()
{
    QVERIFY(openFixture(5));
    for (int round = 0; round < 2; ++round) {
        // A new helper for each round, because the question is asked again for each command.
        KModalDialogHelper confirm(QStringLiteral("KLiteContentDlg"), [](QWidget* dialog, KUiDriver& driver) {
            driver.click(dialog, QStringLiteral("liteButton0"));
        });
        QVERIFY(ModuleHost::trigger(m_entry.get(), KActionReversePages, KReverseFromPageTab));
        QVERIFY(confirm.done());
    }
    QCOMPARE(pageTitles(), titles(1, 5)); // reversed twice
    // The order alone can't tell two reversals from none, since both leave 1 to 5. Two result
    // events prove that both commands ran; the log isn't cleared between the rounds.
    QCOMPARE(events("pdf_func_result").size(), 2);
}

FOLIO_TEST_MAIN(tst_ReverseCommand)
#include "tst_reversecommand.moc"
