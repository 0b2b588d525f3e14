// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tasks/kprogresssession.h"

#include "core/khostaccess.h"

#include "foliotest.h"
#include "ikpagesoperacallback.h"
#include "ishelldialog.h"
#include "khostapplication.h"
#include "khostdialogs.h"
#include "kmodaldialoghelper.h"
#include "kxdialogmanager.h"
#include "kxhostprogressdialog.h"

namespace {

// Answers the progress dialog's cancel button as told and counts the questions.
class CancelHandler final : public IKPdfCancelExec
{
public:
    KCOM_NONCOUNTING_IUNKNOWN
    std::int32_t cancel() override
    {
        ++calls;
        return answer;
    }
    std::int32_t answer = 0;
    int calls = 0;
};

KxHostProgressDialog* progressWidget(const KProgressSession& session)
{
    QWidget* widget = nullptr;
    if (!session.dialog() || kFailed(session.dialog()->_Handle(&widget)))
        return nullptr;
    return qobject_cast<KxHostProgressDialog*>(widget);
}

} // namespace

// The progress dialog of a command's run: shown at once or only when the run outlasts the
// delay, its cancel button asking the owner, and the owner's wait for the task's end.
class tst_ProgressSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void delayedShowOnlyWhenTheRunOutlastsIt();
    void runEndedBeforeTheDelayShowsNothing_data();
    void runEndedBeforeTheDelayShowsNothing();
    void cancelButtonAsksTheOwner_data();
    void cancelButtonAsksTheOwner();
    void barFollowsTheReports_data();
    void barFollowsTheReports();
    void withoutADialogOnlyTheRunIsFollowed();

private:
    QWidget m_window;
    KComPtr<KxDialogManager> m_dialogs;
    KComPtr<KHostApplication> m_app;
};

void tst_ProgressSession::initTestCase()
{
    registerHostDialogs();
    m_dialogs = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    m_dialogs->setParentWidget(&m_window);
}

void tst_ProgressSession::init()
{
    m_app = KHostApplication::create();
    m_app->setDialogManager(m_dialogs.get());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
}

void tst_ProgressSession::cleanup()
{
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    m_app.reset();
}

// The dialog shows once the delay has passed with the run still going; the owner's step before
// the show comes first, and the wait returns only once the run has ended and the dialog closed.
void tst_ProgressSession::delayedShowOnlyWhenTheRunOutlastsIt()
{
    CancelHandler handler;
    KProgressSession session;
    QVERIFY(session.create(KHostAccess::current(), &handler));
    session.setTexts(QStringLiteral("Working"), QStringLiteral("Working on it"));

    int beforeShow = 0;
    bool shownAfterTheStep = false;
    KModalDialogHelper helper(QStringLiteral("KxHostProgressDialog"),
                              [&](QWidget* dialog, KUiDriver&) {
                                  shownAfterTheStep = beforeShow == 1;
                                  QCOMPARE(KUiDriver::text(dialog, QStringLiteral("progressText")),
                                           QStringLiteral("Working on it"));
                                  session.end();
                                  session.close();
                              });
    session.begin();
    session.showAfter(20, [&] { ++beforeShow; });
    session.waitForEnd();

    QVERIFY(helper.done());
    QVERIFY(shownAfterTheStep);
    QCOMPARE(beforeShow, 1);
    QVERIFY(!session.isRunning());
    QVERIFY(!session.isVisible());
    QCOMPARE(handler.calls, 0);
}

void tst_ProgressSession::runEndedBeforeTheDelayShowsNothing_data()
{
    QTest::addColumn<bool>("stopOnly"); // the owner stops the show without ending the run
    QTest::addRow("run ended") << false;
    QTest::addRow("show stopped") << true;
}

void tst_ProgressSession::runEndedBeforeTheDelayShowsNothing()
{
    QFETCH(bool, stopOnly);
    CancelHandler handler;
    KProgressSession session;
    QVERIFY(session.create(KHostAccess::current(), &handler));
    int beforeShow = 0;
    bool shown = false;
    KModalDialogHelper helper(QStringLiteral("KxHostProgressDialog"), [&](QWidget*, KUiDriver&) {
        shown = true;
        session.close();
    });
    helper.setExpectAction(false);
    session.begin();
    session.showAfter(20, [&] { ++beforeShow; });
    // Started after the session's timer with the same interval, so it fires after it would have.
    QTimer sentinel;
    sentinel.setSingleShot(true);
    QSignalSpy elapsed(&sentinel, &QTimer::timeout);
    sentinel.start(20);
    if (stopOnly)
        session.stopDelayedShow();
    else
        session.end();
    QVERIFY(elapsed.wait(5000));
    QCoreApplication::processEvents();

    QCOMPARE(beforeShow, 0);
    QVERIFY(!shown);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(session.isRunning(), stopOnly);
}

void tst_ProgressSession::cancelButtonAsksTheOwner_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addRow("cancelled") << 0 << true;
    QTest::addRow("goes on") << 1 << false;
}

// The owner's cancel handler decides: 0 closes the dialog, anything else keeps it open.
void tst_ProgressSession::cancelButtonAsksTheOwner()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    CancelHandler handler;
    handler.answer = answer;
    KProgressSession session;
    QVERIFY(session.create(KHostAccess::current(), &handler));
    session.setPrepareFlag(1);

    bool openAfterTheAnswer = false;
    KModalDialogHelper helper(QStringLiteral("KxHostProgressDialog"),
                              [&](QWidget* dialog, KUiDriver& driver) {
                                  driver.click(dialog, QStringLiteral("btnCancel"));
                                  openAfterTheAnswer = session.isVisible();
                                  if (openAfterTheAnswer)
                                      session.close();
                              });
    session.begin();
    session.showModal();

    QVERIFY(helper.done());
    QCOMPARE(handler.calls, 1);
    QCOMPARE(openAfterTheAnswer, !closes);
    QVERIFY(!session.isVisible());
}

void tst_ProgressSession::barFollowsTheReports_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("value");
    QTest::addRow("one of three") << 1 << 3 << 33;
    QTest::addRow("two of three") << 2 << 3 << 66;
    QTest::addRow("all") << 20000 << 20000 << 100;
    QTest::addRow("total of zero") << 5 << 0 << 7; // left as it was
}

void tst_ProgressSession::barFollowsTheReports()
{
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(int, value);
    CancelHandler handler;
    KProgressSession session;
    QVERIFY(session.create(KHostAccess::current(), &handler));
    session.setRange(0, 100);
    session.setValue(7);
    session.setProgress(current, total);
    KxHostProgressDialog* dialog = progressWidget(session);
    QVERIFY(dialog);
    QCOMPARE(dialog->value(), value);
}

// A host without a dialog manager: nothing shows, and the wait still follows the run.
void tst_ProgressSession::withoutADialogOnlyTheRunIsFollowed()
{
    m_app->setDialogManager(nullptr);
    CancelHandler handler;
    KProgressSession session;
    QVERIFY(!session.create(KHostAccess::current(), &handler));
    session.setTexts(QStringLiteral("Working"), QStringLiteral("Working"));
    session.setProgress(1, 2);
    session.showModal();
    QVERIFY(!session.isVisible());

    session.waitForEnd(); // not running: returns at once
    session.begin();
    QTimer::singleShot(0, &session, [&] { session.end(); });
    session.waitForEnd();
    QVERIFY(!session.isRunning());
}

FOLIO_TEST_MAIN(tst_ProgressSession)
#include "tst_progresssession.moc"
