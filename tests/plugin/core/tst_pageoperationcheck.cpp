// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/kpageoperationcheck.h"
#include "core/kpdfappsettings.h"

#include "foliotest.h"
#include "ikapplication.h"
#include "ikpagesoperacallback.h"
#include "khostapplication.h"
#include "khostdialogs.h"
#include "kmodaldialoghelper.h"
#include "kpdfeditingknobs.h"
#include "kpdffixtures.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "ktriggerroutinesinfosender.h"
#include "kxdialogmanager.h"
#include "securitydocumentspace.h"

#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

// The editor's commit point: committing leaves the document with nothing unsaved.
class FakeEditState final : public IKEditState, public IKPdfEditSession
{
public:
    // Keeps a plain pointer, so the document has to outlive this object.
    explicit FakeEditState(KPdfHostDocument* document) : m_document(document) {}
    // The class has two interface bases, so each cast can give a different address and the caller
    // must get the one it asked for. IUnknown is answered through IKEditState each time, which
    // gives the object a single identity. The object pointer must not be null here.
    HRESULT QueryInterface(const KIID& iid, void** object) override
    {
        if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKEditState>())
            *object = static_cast<IKEditState*>(this);
        else if (iid == kiidOf<IKPdfEditSession>())
            *object = static_cast<IKPdfEditSession*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // The counts are fixed because the object lives on the test's stack: a release must never
    // delete it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // Reads the knobs, changes two and writes the whole set back, so that others such as
    // hasActiveEditor keep their values.
    HRESULT Commit(std::int32_t) override
    {
        ++commits;
        KPdfEditingKnobs knobs = m_document->editingKnobs();
        knobs.unsavedContent = 0;
        knobs.modified = false;
        m_document->setEditingKnobs(knobs);
        return S_OK;
    }
    std::int32_t GetKind() override { return 3; }

    // Tells a save from a discard: both leave no unsaved content, but only a save raises this
    // count.
    int commits = 0;

private:
    KPdfHostDocument* m_document;
};

// Starts from default knobs, so passing the result to setEditingKnobs() also replaces whatever an
// earlier step had set.
KPdfEditingKnobs unsavedEditor()
{
    KPdfEditingKnobs knobs;
    knobs.unsavedContent = 1;
    knobs.modified = true;
    knobs.hasActiveEditor = true;
    return knobs;
}

// Holds a page operation in its first pause until released: the document stays busy meanwhile.
class HoldingCallback final : public IKPagesOperaCallback
{
public:
    // Accepts a null object pointer and turns down every interface, IUnknown included. Whoever
    // gets this callback can use it only through the pointer it was given.
    HRESULT QueryInterface(const KIID&, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOTIMPL;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void onProgress(int, int) override {}
    bool isCanceled() override { return false; }
    // Runs on the worker thread. It reports that the worker has arrived, then sleeps until
    // release() is called. The flag m_released is never taken back, so later pauses in the same
    // operation pass straight through.
    void waitIfPaused() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        // One condition variable serves both directions, worker to test and test to worker. Each
        // side therefore waits with a predicate on its own flag, and a wake-up meant for the other
        // side does no harm.
        m_changed.notify_all();
        // Waiting gives up the mutex, without which neither waitUntilHeld() nor release() could
        // get in.
        m_changed.wait(lock, [this] { return m_released; });
    }
    // Cancelling only wakes the worker. As isCanceled() stays false, the operation then runs on to
    // its end.
    void cancel() override { release(); }
    void setPaused(bool) override {}

    // Returns false if the worker has not arrived in time. The flag stays set, so a call made
    // after the worker arrived returns at once.
    bool waitUntilHeld(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_held; });
    }
    // May be called repeatedly, and before the worker waits: the flag is kept, so the wake-up
    // can't be missed.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    // Guards both flags, which the test thread and the worker share.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

} // namespace

class tst_PageOperationCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void goesOnSilentlyWithoutUnsavedContent();
    void refusesWhileBlockedOrEditing_data();
    void refusesWhileBlockedOrEditing();
    void refusesWhileAnOperationRuns_data();
    void refusesWhileAnOperationRuns();
    void unsavedContentAsksFirst_data();
    void unsavedContentAsksFirst();
    void refusesAFileThatForbidsAssembling();
    void permissionRules_data();
    void permissionRules();
    void memoryThresholdIsInclusive();

private:
    KComPtr<KHostApplication> m_app;
    KComPtr<KPdfHostDocument> m_document;
    KComPtr<KxDialogManager> m_dialogs;
    std::unique_ptr<QWidget> m_window;
    QTemporaryDir m_dir;
};

void tst_PageOperationCheck::initTestCase()
{
    registerHostDialogs();
    // Written once for all tests; init() opens it afresh each time. Its five pages have the
    // indexes 0 to 4, which the range in refusesWhileAnOperationRuns() depends on.
    QVERIFY(KPdfFixtures::writeNumberedPdf(m_dir.filePath("five.pdf"), 5, QSizeF(595, 842)));
}

// Runs before every table row, not just once per test. The application comes last, as it is given
// the dialog manager and the document made before it.
void tst_PageOperationCheck::init()
{
    QString error;
    m_document = KPdfHostDocument::open(m_dir.filePath("five.pdf"), &error);
    QVERIFY2(m_document, qPrintable(error));
    m_window = std::make_unique<QWidget>();
    m_dialogs = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    m_dialogs->setParentWidget(m_window.get());
    m_app = KHostApplication::create();
    m_app->setDialogManager(m_dialogs.get());
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()),
                       m_document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
    // The sent routines and the security settings are static, so values left by an earlier row
    // would show up in the next one.
    KTriggerRoutinesInfoSender::clear();
    SecurityDocumentSpace::setOutwardDoc(false);
    SecurityDocumentSpace::setOperationEnabled(true);
}

void tst_PageOperationCheck::cleanup()
{
    // The global pointer is cleared first, so that qApp does not refer to an application that is
    // being dropped.
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    m_app.reset();
    m_dialogs.reset();
    m_document.reset();
    // The window goes last, because the dialog manager was given it as parent.
    m_window.reset();
    // An empty function puts the real memory measurement back.
    setCommittedMemoryReaderForTesting({});
    resetProcessMemoryThresholdForTesting();
}

void tst_PageOperationCheck::goesOnSilentlyWithoutUnsavedContent()
{
    QVERIFY(checkPageOperationAllowed(m_app.get(), KPageOperationReverse));
    QVERIFY(checkPageOperationAllowed(m_app.get(), KPageOperationDelete));
    QVERIFY(KTriggerRoutinesInfoSender::sentRoutines().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(SecurityDocumentSpace::lastOperationCode(), 8); // assembling pages
    // A missing application is refused instead of being passed as having nothing unsaved.
    QVERIFY(!checkPageOperationAllowed(nullptr, KPageOperationDelete));
}

void tst_PageOperationCheck::refusesWhileBlockedOrEditing_data()
{
    QTest::addColumn<int>("what");
    QTest::addRow("blocking") << 0;
    QTest::addRow("edit action not finished") << 1;
    QTest::addRow("no document") << 2;
}

void tst_PageOperationCheck::refusesWhileBlockedOrEditing()
{
    QFETCH(int, what);
    // The knobs start at their defaults and each row spoils one thing only, so a refusal can be
    // put down to that one condition.
    KPdfEditingKnobs knobs;
    if (what == 0)
        knobs.blocking = 1;
    else if (what == 1)
        knobs.finishEditAction = false;
    m_document->setEditingKnobs(knobs);
    // Only the application loses the document; the fixture still holds it for cleanup().
    if (what == 2)
        m_app->setDocument(nullptr, nullptr, nullptr);
    QVERIFY(!checkPageOperationAllowed(m_app.get(), KPageOperationDelete));
}

void tst_PageOperationCheck::refusesWhileAnOperationRuns_data()
{
    QTest::addColumn<int>("kind");
    QTest::addRow("delete") << int(KPageOperationDelete);
    QTest::addRow("insert") << int(KPageOperationInsert);
    QTest::addRow("reverse") << int(KPageOperationReverse);
}

// Every other step passes on this document: only its busy state may refuse, and once the
// running operation ends the same check lets the operation go on.
void tst_PageOperationCheck::refusesWhileAnOperationRuns()
{
    QFETCH(int, kind);
    // Declared before the future, so that it outlives the worker that uses it.
    HoldingCallback holding;
    // The launch policy matters: a deferred task would start only at get(), and waitUntilHeld()
    // would run into its time limit.
    std::future<HRESULT> running =
        std::async(std::launch::async, [&] { return m_document->ReversePages(0, 4, 2, &holding); });
    // Released before the future's destructor waits for the worker, on every path.
    struct Release
    {
        HoldingCallback& callback;
        // Locals are destroyed in reverse order, so this must stay declared after the future. A
        // failing check returns early from the test; without this the future's destructor would
        // then wait for a worker that nobody wakes.
        ~Release() { callback.release(); }
    } releaseOnExit{holding};
    // Once this returns true the worker is inside the operation and stays there, so the busy state
    // below does not depend on timing.
    QVERIFY(holding.waitUntilHeld(10000));
    QCOMPARE(m_document->GetState(), std::int32_t(KDocStateBusy));

    QVERIFY(!checkPageOperationAllowed(m_app.get(), KPageOperationKind(kind)));
    // A busy document is refused without a question or a trace, unlike unsaved content.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(KTriggerRoutinesInfoSender::sentRoutines().isEmpty());

    holding.release();
    // The limited wait comes first because get() would wait without end.
    QCOMPARE(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    QCOMPARE(running.get(), S_OK);
    QCOMPARE(m_document->GetState(), std::int32_t(KDocStateIdle));
    QVERIFY(checkPageOperationAllowed(m_app.get(), KPageOperationKind(kind)));
}

void tst_PageOperationCheck::unsavedContentAsksFirst_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("button"); // empty: Escape
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("committed");
    QTest::addColumn<bool>("discarded");
    // The complete list in order, so an extra or a missing trace fails the row.
    QTest::addColumn<QStringList>("traces");

    // Saving commits the edits but still answers false: the page operation does not go on in the
    // same call.
    QTest::addRow("delete, save") << 0 << "btnYesOK" << false << true << false
                                  << QStringList{"Edit|Delpage_ComfirmWin",
                                                 "Edit|Delpage_ComfirmWin|Save"};
    // Continuing with a delete leaves the unsaved content as it is, neither committed nor
    // discarded.
    QTest::addRow("delete, continue")
        << 0 << "btnNo" << true << false << false
        << QStringList{"Edit|Delpage_ComfirmWin", "Edit|Delpage_ComfirmWin|Comfirm"};
    QTest::addRow("insert, continue")
        << 1 << "btnNo" << true << false << false
        << QStringList{"Edit|Insertpage_ComfirmWin", "Edit|Insertpage_ComfirmWin|Comfirm"};
    QTest::addRow("reverse, save") << 7 << "btnYesOK" << false << true << false << QStringList{};
    // Reverse is the one kind here that throws the unsaved content away on continue. It also sends
    // no traces, whichever button is used.
    QTest::addRow("reverse, continue") << 7 << "btnNo" << true << false << true << QStringList{};
    QTest::addRow("reverse, escape") << 7 << "" << false << false << false << QStringList{};
    // The first trace is sent for the window itself, so it is there even when the dialog is closed
    // without a choice.
    QTest::addRow("delete, close button")
        << 0 << "btnClose" << false << false << false << QStringList{"Edit|Delpage_ComfirmWin"};
}

void tst_PageOperationCheck::unsavedContentAsksFirst()
{
    QFETCH(int, kind);
    QFETCH(QString, button);
    QFETCH(bool, allowed);
    QFETCH(bool, committed);
    QFETCH(bool, discarded);
    QFETCH(QStringList, traces);

    m_document->setEditingKnobs(unsavedEditor());
    FakeEditState editState(m_document.get());
    m_app->setEditState(&editState);
    m_app->setEditSession(static_cast<IKPdfEditSession*>(&editState));

    QString shownText;
    // Must be set up before the check is called, because that call does not return until the
    // dialog has been answered.
    KModalDialogHelper helper(QStringLiteral("KxHostMessageDialog"),
                              [&](QWidget* dialog, KUiDriver& driver) {
                                  shownText = KUiDriver::text(dialog, QStringLiteral("TipContent"));
                                  if (button.isEmpty())
                                      driver.pressKey(dialog, QString(), Qt::Key_Escape);
                                  else
                                      driver.click(dialog, button);
                              });
    const bool result = checkPageOperationAllowed(m_app.get(), KPageOperationKind(kind));
    // Proves that the dialog really appeared; a result of false alone could also come from a
    // silent refusal.
    QVERIFY(helper.done());
    QVERIFY2(shownText.contains(QStringLiteral("edit")), qPrintable(shownText));
    QCOMPARE(result, allowed);
    QCOMPARE(editState.commits > 0, committed);
    const KPdfEditingKnobs after = m_document->editingKnobs();
    // A commit sets unsavedContent to 0 as well, so it has to be ruled out. For reverse with
    // continue, 0 unsaved and no commit gives true; for delete with save, 0 unsaved but a commit
    // gives false.
    QCOMPARE(after.unsavedContent == 0 && !committed, discarded);
    QCOMPARE(KTriggerRoutinesInfoSender::sentRoutines(), traces);
    // The edit state is a local, while the application lives on until cleanup(), so its pointers
    // are taken back here.
    m_app->setEditState(nullptr);
    m_app->setEditSession(nullptr);
}

void tst_PageOperationCheck::refusesAFileThatForbidsAssembling()
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        QSKIP("qpdf is not installed");
    const QString locked = m_dir.filePath("locked.pdf");
    // Makes an encrypted copy whose permissions forbid assembling. execute() returns the exit
    // code, or a negative number if qpdf can't be started, so anything but 0 stops the test.
    QCOMPARE(QProcess::execute(qpdf, {"--encrypt", "", "owner", "256", "--assemble=n", "--",
                                      m_dir.filePath("five.pdf"), locked}),
             0);
    QString error;
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(locked, &error);
    QVERIFY2(document, qPrintable(error));
    m_app->setDocument(document.get(), static_cast<IKPdfView*>(document->view()),
                       document->frame());
    QVERIFY(!checkPageOperationAllowed(m_app.get(), KPageOperationReverse));
    // The numbers are bits of the PDF permission word: 1024 is bit 11, assembling, and 4 is bit 3,
    // printing.
    QVERIFY(!checkDocumentPermission(document.get(), 1024, false));
    QVERIFY(checkDocumentPermission(document.get(), 4, false)); // printing stays allowed

    // In local-rights mode an unenforced permission lets the operation go on.
    KPdfEditingKnobs knobs;
    knobs.localRightsMode = 0;
    document->setEditingKnobs(knobs);
    // The expected result is taken from the document itself: allowed if its enforcement is 0,
    // refused otherwise.
    QCOMPARE(checkDocumentPermission(document.get(), 1024, true),
             document->GetPermissionEnforcement() == 0);
    // The locked document is released when this function ends, so the application gets the
    // fixture's document back first.
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()),
                       m_document->frame());
}

void tst_PageOperationCheck::permissionRules_data()
{
    QTest::addColumn<bool>("outward");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("localRights");
    QTest::addColumn<bool>("allowed");
    QTest::addRow("plain file") << false << true << false << true;
    QTest::addRow("operation disabled") << false << false << false << false;
    // The outward mark alone does not refuse: this row and the next differ only in local rights,
    // and only this one is turned down.
    QTest::addRow("outward, local rights") << true << true << true << false;
    QTest::addRow("outward, not local") << true << true << false << true;
}

void tst_PageOperationCheck::permissionRules()
{
    QFETCH(bool, outward);
    QFETCH(bool, enabled);
    QFETCH(bool, localRights);
    QFETCH(bool, allowed);
    SecurityDocumentSpace::setOutwardDoc(outward);
    SecurityDocumentSpace::setOperationEnabled(enabled);
    KPdfEditingKnobs knobs;
    // The mode is on at 0, the reverse of the flag. Knob and argument are set to agree, so that
    // each row describes one consistent state.
    knobs.localRightsMode = localRights ? 0 : 1;
    m_document->setEditingKnobs(knobs);
    QCOMPARE(checkDocumentPermission(m_document.get(), 1024, localRights), allowed);
    QVERIFY(!checkDocumentPermission(nullptr, 1024, false));
    QCOMPARE(permissionOperationCode(1024), 8);
    QCOMPARE(permissionOperationCode(4), 3);
    // A permission without an operation code of its own gives 0.
    QCOMPARE(permissionOperationCode(64), 0);
}

void tst_PageOperationCheck::memoryThresholdIsInclusive()
{
    {
        // The inner block ends the settings object before the threshold is read.
        KPdfAppSettings settings;
        settings.setValue(QStringLiteral("pdfmemorythreshold"), QStringLiteral("1000000"));
    }
    // Makes the next call read the setting anew; every change of the setting in this test is
    // followed by it.
    resetProcessMemoryThresholdForTesting();
    QCOMPARE(processMemoryThreshold(), std::uint64_t(1000000));

    // Exactly at the threshold still passes without a dialog; one more, 1000001, is refused.
    setCommittedMemoryReaderForTesting([] { return std::optional<std::uint64_t>(1000000); });
    QVERIFY(checkProcessMemory(QStringLiteral("Out of memory"), QStringLiteral("Confirm")));
    QVERIFY(!QApplication::activeModalWidget());

    setCommittedMemoryReaderForTesting([] { return std::optional<std::uint64_t>(1000001); });
    QString shownText;
    QString okText;
    KModalDialogHelper helper(QStringLiteral("KxHostMessageDialog"),
                              [&](QWidget* dialog, KUiDriver& driver) {
                                  shownText = KUiDriver::text(dialog, QStringLiteral("TipContent"));
                                  okText = KUiDriver::text(dialog, QStringLiteral("btnYesOK"));
                                  driver.click(dialog, QStringLiteral("btnYesOK"));
                              });
    QVERIFY(!checkProcessMemory(QStringLiteral("Out of memory"), QStringLiteral("Confirm")));
    QVERIFY(helper.done());
    QCOMPARE(shownText, QStringLiteral("Out of memory"));
    // The second argument becomes the label of the button, not the title of the dialog.
    QCOMPARE(okText, QStringLiteral("Confirm"));

    // A measurement that cannot be made lets the operation go on.
    setCommittedMemoryReaderForTesting([] { return std::optional<std::uint64_t>(); });
    QVERIFY(checkProcessMemory(QStringLiteral("Out of memory"), QStringLiteral("Confirm")));

    // The real measurement works on this system.
    setCommittedMemoryReaderForTesting({});
    // A failed measurement would count as 0 here and fail, although checkProcessMemory() itself
    // lets it pass.
    QVERIFY(committedPrivateMemory().value_or(0) > 0);
    {
        KPdfAppSettings settings;
        settings.remove(QStringLiteral("pdfmemorythreshold"));
    }
    resetProcessMemoryThresholdForTesting();
    // The shift binds tighter than the comparison, so the default must be above 268435456. This
    // also shows that the 1000000 set earlier is gone.
    QVERIFY(processMemoryThreshold() > std::uint64_t(1) << 28);
}

FOLIO_TEST_MAIN(tst_PageOperationCheck)
#include "tst_pageoperationcheck.moc"
