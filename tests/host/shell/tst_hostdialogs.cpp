// SPDX-License-Identifier: AGPL-3.0-or-later
#include "khostdialogs.h"

#include "kxdialogmanager.h"
#include "kxhostmessagedialog.h"
#include "kxhostprogressdialog.h"
#include "kxshelldialogfactory.h"

#include "foliotest.h"
#include "ikpdfprogresshost.h"
#include "kmodaldialoghelper.h"
#include "teststringsmap.h"

#include <QLayout>
#include <QPushButton>

#include <cstring>

namespace {

using Pairs = QVector<QPair<QString, QString>>;

// A cancel handler whose answer the test chooses; it counts the calls.
class ScriptedCancel final : public IKPdfCancelExec
{
public:
    // The tests hold this handler as a local declared ahead of the dialog that calls it, so scope
    // decides its lifetime and it is still there when the dialog goes away.
    KCOM_NONCOUNTING_IUNKNOWN
    std::int32_t cancel() override
    {
        // Counted before the hook runs, so a nested call from inside the hook would show up as a
        // second count even though the first has not returned yet.
        ++m_calls;
        // The hook is optional and runs before the answer is read, so it acts while the dialog is
        // still waiting inside cancel().
        if (m_onCancel)
            m_onCancel();
        return m_answer;
    }
    // 0 agrees to the cancel and lets the dialog close; 1 keeps it open. The rows of
    // progressCancelClosesOnlyWhenTheHandlerAgrees pin both answers.
    std::int32_t m_answer = 0;
    int m_calls = 0;
    // Lets a test re-enter or close the dialog from inside cancel().
    std::function<void()> m_onCancel;
};

// Goes through the manager and a numeric id, as a host would, instead of constructing the dialog
// class directly. The manager is a local and drops its reference on return, so the dialog has to
// live on without it.
KComPtr<IShellDialog> create(int id, IROStringsMap* map, IKPdfCancelExec* cancel = nullptr)
{
    KComPtr<KxDialogManager> manager = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    KComPtr<IShellDialog> dialog;
    manager->CreateShellDialog(id, map, 0, 0, cancel, dialog.put());
    return dialog;
}

// Shows the dialog modally while `action` answers it; the modal result.
int runModal(IShellDialog* dialog, const QString& spyName, KModalDialogHelper::Action action)
{
    // Must exist before ShowModal, which does not return until the dialog closes. From then on
    // nothing but the helper can run the action, and it finds the dialog by its spy name.
    KModalDialogHelper helper(spyName, std::move(action), 3000);
    // No test expects -1, so a ShowModal that leaves the result unwritten fails the caller's
    // comparison.
    std::int32_t result = -1;
    dialog->ShowModal(&result);
    return result;
}

// Adds the pairs in their given order and keeps duplicates. The row with two "Tips" entries needs
// both to reach the dialog, which then has to take the first.
TestStringsMap mapOf(const Pairs& pairs)
{
    TestStringsMap map;
    for (const auto& p : pairs)
        map.add(p.first, p.second);
    return map;
}

} // namespace

// Drives three dialogs by id: 16388 shows a tip, 16392 is the configurable message box and 16401
// shows progress. QtTest runs each test once per row of the function with the same name plus
// _data. The modal results are 1 for a lone OK, 2 for close, Cancel and Escape, 6 for OK or Yes
// beside another button, and 7 for No.
class tst_HostDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void allThreeAreRegistered();

    void messageButtonsGiveTheirResults_data();
    void messageButtonsGiveTheirResults();
    void messageKeysShapeTheDialog_data();
    void messageKeysShapeTheDialog();
    void messageErrorCodeUsesTheSystemText();
    void messageHotKeyGetsASuffixOnlyAfterNonLatinText_data();
    void messageHotKeyGetsASuffixOnlyAfterNonLatinText();
    void messageIgnoresKeysWhenAsked();
    void messageCallsTheResultCallback();
    void messageMainMarginNeedsFourParts_data();
    void messageMainMarginNeedsFourParts();

    void tipsShowsItsTextAndOkGivesOne();
    void everyWidgetHasASpyName_data();
    void everyWidgetHasASpyName();

    void progressShowsWhatTheOwnerSets();
    void progressCancelClosesOnlyWhenTheHandlerAgrees_data();
    void progressCancelClosesOnlyWhenTheHandlerAgrees();
    void progressIgnoresASecondPressWhileTheHandlerAsks();
    void progressSurvivesAHandlerThatClosesIt();
};

// QtTest calls this once before the first test. create() finds the dialogs by id, so they have to
// be registered by then; the second call checks that registering again does no harm.
void tst_HostDialogs::initTestCase()
{
    registerHostDialogs();
    registerHostDialogs(); // idempotent
}

void tst_HostDialogs::allThreeAreRegistered()
{
    for (int id : {16388, 16392, 16401})
        QVERIFY2(KxShellDialogFactory::isRegistered(id), qPrintable(QString::number(id)));
}

// The code for the same OK button depends on its neighbours: alone it gives 1, but with Cancel or
// No showing it gives 6. Return and Enter follow the button, and Escape follows close with 2.
void tst_HostDialogs::messageButtonsGiveTheirResults_data()
{
    QTest::addColumn<Pairs>("pairs");
    QTest::addColumn<QString>("button");
    // 0 means that the row clicks the named button; another value is a key to press, and the
    // button column is then empty.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    const Pairs tipsOnly{{"Tips", "x"}};
    const Pairs withCancel{{"Tips", "x"}, {"ShowCancel", "true"}};
    const Pairs withNo{{"Tips", "x"}, {"ShowNo", "true"}, {"NoTips", "Continue"}};
    QTest::addRow("OK alone gives 1") << tipsOnly << "btnYesOK" << 0 << 1;
    QTest::addRow("Return alone gives 1") << tipsOnly << "" << int(Qt::Key_Return) << 1;
    QTest::addRow("close gives 2") << tipsOnly << "btnClose" << 0 << 2;
    QTest::addRow("Escape gives 2") << tipsOnly << "" << int(Qt::Key_Escape) << 2;
    QTest::addRow("OK with Cancel gives 6") << withCancel << "btnYesOK" << 0 << 6;
    QTest::addRow("Enter with Cancel gives 6") << withCancel << "" << int(Qt::Key_Enter) << 6;
    QTest::addRow("Cancel gives 2") << withCancel << "btnCancel" << 0 << 2;
    QTest::addRow("Yes with No gives 6") << withNo << "btnYesOK" << 0 << 6;
    QTest::addRow("No gives 7") << withNo << "btnNo" << 0 << 7;
    QTest::addRow("close with No gives 2") << withNo << "btnClose" << 0 << 2;
}

void tst_HostDialogs::messageButtonsGiveTheirResults()
{
    QFETCH(Pairs, pairs);
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, expected);
    TestStringsMap map = mapOf(pairs);
    KComPtr<IShellDialog> dialog = create(16392, &map);
    QVERIFY(dialog);
    const int result = runModal(dialog.get(), QStringLiteral("KxHostMessageDialog"),
                                [&](QWidget* w, KUiDriver& driver) {
                                    // The key goes to the dialog itself, with an empty widget
                                    // name, so the dialog's own key handling is tested and not
                                    // that of a focused button.
                                    if (key)
                                        driver.pressKey(w, QString(), key);
                                    else
                                        driver.click(w, button);
                                });
    QCOMPARE(result, expected);
}

// Each row gives the map entries, one widget to look at, and the visibility and text it should
// have. Rows named "defaults" fix what happens when a key is absent.
void tst_HostDialogs::messageKeysShapeTheDialog_data()
{
    QTest::addColumn<Pairs>("pairs");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("shown");
    // An empty text is not compared, except for lbTitle, where it is a real expectation.
    QTest::addColumn<QString>("text");
    QTest::addRow("defaults: OK shown") << Pairs{{"Tips", "x"}} << "btnYesOK" << true << "OK";
    QTest::addRow("defaults: Cancel hidden")
        << Pairs{{"Tips", "x"}} << "btnCancel" << false << "Cancel";
    QTest::addRow("defaults: No hidden") << Pairs{{"Tips", "x"}} << "btnNo" << false << "No";
    QTest::addRow("defaults: close shown") << Pairs{{"Tips", "x"}} << "btnClose" << true << "";
    QTest::addRow("defaults: title Hint") << Pairs{{"Tips", "x"}} << "lbTitle" << true << "Hint";
    QTest::addRow("defaults: no icon") << Pairs{{"Tips", "x"}} << "lbIcon" << false << "";
    // OK shows by default and only the exact lower-case "false" hides it; "FALSE" in the next row
    // leaves it visible.
    QTest::addRow("ShowOK false hides OK")
        << Pairs{{"ShowOK", "false"}} << "btnYesOK" << false << "OK";
    QTest::addRow("ShowOK FALSE keeps OK")
        << Pairs{{"ShowOK", "FALSE"}} << "btnYesOK" << true << "OK";
    // ShowYes is consulted when ShowOK is absent. When both are there ShowOK decides, so "true"
    // with ShowYes "false" still shows the button.
    QTest::addRow("ShowYes stands in")
        << Pairs{{"ShowYes", "false"}} << "btnYesOK" << false << "OK";
    QTest::addRow("ShowOK wins over ShowYes")
        << Pairs{{"ShowOK", "true"}, {"ShowYes", "false"}} << "btnYesOK" << true << "OK";
    QTest::addRow("ShowNo shows No") << Pairs{{"ShowNo", "true"}, {"NoTips", "Continue to delete"}}
                                     << "btnNo" << true << "Continue to delete";
    // Cancel is hidden by default and needs the exact "true"; "True" with a capital does not
    // count.
    QTest::addRow("ShowCancel True keeps it hidden")
        << Pairs{{"ShowCancel", "True"}} << "btnCancel" << false << "Cancel";
    QTest::addRow("ShowClose false") << Pairs{{"ShowClose", "false"}} << "btnClose" << false << "";
    QTest::addRow("Title") << Pairs{{"Title", "Delete"}} << "lbTitle" << true << "Delete";
    // The title label stays visible and only loses its text, even though a Title is given.
    QTest::addRow("ShowTitle false clears it")
        << Pairs{{"Title", "Delete"}, {"ShowTitle", "false"}} << "lbTitle" << true << "";
    QTest::addRow("Style shows the icon") << Pairs{{"Style", "Warning"}} << "lbIcon" << true << "";
    QTest::addRow("Tips twice: the first")
        << Pairs{{"Tips", "one"}, {"Tips", "two"}} << "TipContent" << true << "one";
    QTest::addRow("OKTips") << Pairs{{"OKTips", "Save"}} << "btnYesOK" << true << "Save";
    QTest::addRow("YesTips stands in") << Pairs{{"YesTips", "Yes"}} << "btnYesOK" << true << "Yes";
    QTest::addRow("CancelTips") << Pairs{{"ShowCancel", "true"}, {"CancelTips", "Stop"}}
                                << "btnCancel" << true << "Stop";
    // Without Tips and ErrorCode the dialog uses a built-in message. It is compared character for
    // character, so a change to the wording there must be made here too.
    QTest::addRow("no Tips, no ErrorCode")
        << Pairs{{"Title", "t"}} << "TipContent" << true
        << "The document could not be saved. The file may be read-only, or opend by another user.";
}

void tst_HostDialogs::messageKeysShapeTheDialog()
{
    QFETCH(Pairs, pairs);
    QFETCH(QString, widget);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    TestStringsMap map = mapOf(pairs);
    KComPtr<IShellDialog> dialog = create(16392, &map);
    QVERIFY(dialog);
    // Starts as the opposite of the expectation: if the action never runs, the comparison below
    // fails instead of passing by luck.
    bool seenShown = !shown;
    QString seenText;
    runModal(dialog.get(), QStringLiteral("KxHostMessageDialog"), [&](QWidget* w, KUiDriver&) {
        seenShown = KUiDriver::isVisible(w, widget);
        seenText = KUiDriver::text(w, widget);
        // Ends the modal loop directly, because some rows hide the very buttons a click would
        // need.
        static_cast<QDialog*>(w)->done(2);
    });
    QCOMPARE(seenShown, shown);
    // Rows such as the close button carry "" because only visibility matters there. For lbTitle ""
    // is checked, as ShowTitle "false" must really empty the label.
    if (!text.isEmpty() || widget == QLatin1String("lbTitle"))
        QCOMPARE(seenText, text);
}

void tst_HostDialogs::messageErrorCodeUsesTheSystemText()
{
    TestStringsMap map{{QStringLiteral("ErrorCode"), QStringLiteral("13")}};
    KComPtr<IShellDialog> dialog = create(16392, &map);
    QWidget* w = nullptr;
    // Fetches the widget without showing it: the text is already set once the dialog has been
    // created, so no modal loop is needed.
    dialog->_Handle(&w);
    // The expected text is built from strerror at run time, so the test does not depend on how the
    // platform words error 13.
    QCOMPARE(KUiDriver::text(w, QStringLiteral("TipContent")),
             QStringLiteral("The document could not be saved. %1")
                 .arg(QString::fromLocal8Bit(std::strerror(13))));
}

// The rows fix when "(key)" is appended: when the last three characters hold no Latin letter.
// "123" with D becomes "123(D)", while "Go 1" ends in "o 1", which has a letter, and stays as it
// is. Without a key nothing is added.
void tst_HostDialogs::messageHotKeyGetsASuffixOnlyAfterNonLatinText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addRow("latin text") << "OK"
                                << "O"
                                << "OK";
    // A hex escape runs on for as long as hex digits follow, so the character right after \x9a
    // must not be one; the bracket ends it properly.
    QTest::addRow("non-latin text") << QString::fromUtf8("\xe7\xa1\xae\xe5\xae\x9a") << "Y"
                                    << QString::fromUtf8("\xe7\xa1\xae\xe5\xae\x9a(Y)");
    QTest::addRow("digits") << "123"
                            << "D"
                            << "123(D)";
    QTest::addRow("letter in the last three") << "Go 1"
                                              << "G"
                                              << "Go 1";
    QTest::addRow("no key") << "Save"
                            << ""
                            << "Save";
}

void tst_HostDialogs::messageHotKeyGetsASuffixOnlyAfterNonLatinText()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    TestStringsMap map{{QStringLiteral("OKTips"), text}, {QStringLiteral("OKHotKey"), key}};
    KComPtr<IShellDialog> dialog = create(16392, &map);
    QWidget* w = nullptr;
    dialog->_Handle(&w);
    auto* yes = qobject_cast<QPushButton*>(KUiDriver::findChild(w, QStringLiteral("btnYesOK")));
    QVERIFY(yes);
    QCOMPARE(yes->text(), expected);
    // The shortcut is set whether or not the text got a suffix, and an empty key gives an empty
    // sequence. QPushButton::setText resets the shortcut, so a dialog that set the text last would
    // fail here.
    QCOMPARE(yes->shortcut(), QKeySequence(key));
}

void tst_HostDialogs::messageIgnoresKeysWhenAsked()
{
    // With this entry the dialog must swallow both Escape, which would otherwise give 2, and
    // Return, which would give 1. The close button still has to work, or the dialog could not be
    // left.
    TestStringsMap map{{QStringLiteral("Tips"), QStringLiteral("x")},
                       {QStringLiteral("isKeyPressEvent"), QStringLiteral("false")}};
    KComPtr<IShellDialog> dialog = create(16392, &map);
    bool stillOpen = false;
    const int result = runModal(dialog.get(), QStringLiteral("KxHostMessageDialog"),
                                [&](QWidget* w, KUiDriver& driver) {
                                    driver.pressKey(w, QString(), Qt::Key_Escape);
                                    driver.pressKey(w, QString(), Qt::Key_Return);
                                    // Read after both keys and before the click; later the dialog
                                    // is closed in either case.
                                    stillOpen = w->isVisible();
                                    driver.click(w, QStringLiteral("btnClose"));
                                });
    QVERIFY(stillOpen);
    QCOMPARE(result, 2);
}

void tst_HostDialogs::messageCallsTheResultCallback()
{
    // ShowCancel makes OK answer 6 instead of 1, so the code seen by the callback is clearly that
    // of this button layout. bBtnClick is set together with the callback.
    TestStringsMap map{{QStringLiteral("Tips"), QStringLiteral("x")},
                       {QStringLiteral("ShowCancel"), QStringLiteral("true")},
                       {QStringLiteral("bBtnClick"), QStringLiteral("true")}};
    KComPtr<IShellDialog> dialog = create(16392, &map);
    QVector<int> seen;
    KxHostMessageDialog::ResultCallback callback = [&seen](int code) { seen.append(code); };
    // The dialog gets the address of a local, so the callback object must stay alive for as long
    // as the dialog may call it.
    dialog->Set_UserData(&callback);
    const int result = runModal(
        dialog.get(), QStringLiteral("KxHostMessageDialog"),
        [](QWidget* w, KUiDriver& driver) { driver.click(w, QStringLiteral("btnYesOK")); });
    QCOMPARE(result, 6);
    // Exactly one call is allowed, and it must carry the same code that ShowModal returns.
    QCOMPARE(seen, QVector<int>{6});
}

// MainMargin counts only with four parts. "10,11,12,13" sets the outer margins and drops the
// body's own to zero; "10,11,12" is ignored as a whole, not filled up, so both layouts keep their
// defaults, as with an empty value.
void tst_HostDialogs::messageMainMarginNeedsFourParts_data()
{
    QTest::addColumn<QString>("margins");
    QTest::addColumn<QRect>("expected"); // left, top, right, bottom as x, y, width, height
    QTest::addColumn<QRect>("content");
    QTest::addRow("four") << "10,11,12,13" << QRect(10, 11, 12, 13) << QRect(0, 0, 0, 0);
    QTest::addRow("three") << "10,11,12" << QRect(24, 22, 24, 22) << QRect(0, 12, 0, 24);
    QTest::addRow("none") << "" << QRect(24, 22, 24, 22) << QRect(0, 12, 0, 24);
}

void tst_HostDialogs::messageMainMarginNeedsFourParts()
{
    QFETCH(QString, margins);
    QFETCH(QRect, expected);
    QFETCH(QRect, content);
    TestStringsMap map{{QStringLiteral("MainMargin"), margins}};
    KComPtr<IShellDialog> dialog = create(16392, &map);
    QWidget* w = nullptr;
    dialog->_Handle(&w);
    auto asRect = [](const QMargins& m) { return QRect(m.left(), m.top(), m.right(), m.bottom()); };
    QCOMPARE(asRect(w->layout()->contentsMargins()), expected);
    // The outer and the body margins change together, so checking only the outer layout would miss
    // a body that still adds its 12 and 24.
    auto* dialogBody = KUiDriver::findChild(w, QStringLiteral("dlgBody"));
    QVERIFY(dialogBody);
    QCOMPARE(asRect(dialogBody->layout()->contentsMargins()), content);
}

void tst_HostDialogs::tipsShowsItsTextAndOkGivesOne()
{
    TestStringsMap map{{QStringLiteral("Tips"), QStringLiteral("Too many insertion points")}};
    KComPtr<IShellDialog> dialog = create(16388, &map);
    QVERIFY(dialog);
    QString seen;
    const int ok = runModal(dialog.get(), QStringLiteral("KxHostTipsDialog"),
                            [&](QWidget* w, KUiDriver& driver) {
                                seen = KUiDriver::text(w, QStringLiteral("TipContent"));
                                driver.click(w, QStringLiteral("btnOK"));
                            });
    QCOMPARE(ok, 1);
    QCOMPARE(seen, QStringLiteral("Too many insertion points"));
    // The same dialog object is shown a second time, so it must be reusable after closing and must
    // not hand back the earlier 1.
    const int closed = runModal(
        dialog.get(), QStringLiteral("KxHostTipsDialog"),
        [](QWidget* w, KUiDriver& driver) { driver.click(w, QStringLiteral("btnClose")); });
    QCOMPARE(closed, 2);
}

void tst_HostDialogs::everyWidgetHasASpyName_data()
{
    QTest::addColumn<int>("id");
    QTest::addRow("tips") << 16388;
    QTest::addRow("message") << 16392;
    QTest::addRow("progress") << 16401;
}

// The drivers in these tests find widgets by this name, so an unnamed one could not be reached.
// The dialog is checked first and then its descendants.
void tst_HostDialogs::everyWidgetHasASpyName()
{
    QFETCH(int, id);
    TestStringsMap map{{QStringLiteral("Tips"), QStringLiteral("x")}};
    KComPtr<IShellDialog> dialog = create(id, &map);
    QWidget* w = nullptr;
    dialog->_Handle(&w);
    QVERIFY(!KUiDriver::spyName(w).isEmpty());
    // findChildren searches recursively, so widgets nested in containers or created inside a
    // compound widget need a name too. On failure the class name tells which one lacks it.
    for (QWidget* child : w->findChildren<QWidget*>())
        QVERIFY2(!child->property("qtspyName").toString().isEmpty(), child->metaObject()->className());
}

void tst_HostDialogs::progressShowsWhatTheOwnerSets()
{
    KComPtr<IShellDialog> dialog = create(16401, nullptr);
    QVERIFY(dialog);
    // Asks the same dialog object for its progress interface; the setters go through the interface
    // and the results are read from the concrete class.
    KComPtr<IKPdfProgressHost> progress = dialog.query<IKPdfProgressHost>();
    QVERIFY(progress);
    progress->SetTitle(QStringLiteral("Is Deleting"));
    progress->SetMessage(QStringLiteral("Is Deleting"));
    progress->SetRange(0, 100);
    progress->SetPrepareFlag(1);
    progress->SetValue(40, 0);
    // The cast is unchecked and holds only because id 16401 creates a KxHostProgressDialog.
    auto* host = static_cast<KxHostProgressDialog*>(progress.get());
    QCOMPARE(host->message(), QStringLiteral("Is Deleting"));
    QCOMPARE(host->windowTitle(), QStringLiteral("Is Deleting"));
    QCOMPARE(host->minimum(), 0);
    QCOMPARE(host->maximum(), 100);
    QCOMPARE(host->value(), 40);
    QVERIFY(host->isPrepared());
    // A minimum above the maximum, here 5 and 1, must be refused with an error code.
    QCOMPARE(progress->SetRange(5, 1), E_INVALIDARG);
}

void tst_HostDialogs::progressCancelClosesOnlyWhenTheHandlerAgrees_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addRow("cancelled") << 0 << true;
    QTest::addRow("goes on") << 1 << false;
}

void tst_HostDialogs::progressCancelClosesOnlyWhenTheHandlerAgrees()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    ScriptedCancel cancel;
    cancel.m_answer = answer;
    KComPtr<IShellDialog> dialog = create(16401, nullptr, &cancel);
    bool openAfterCancel = false;
    const int result = runModal(dialog.get(), QStringLiteral("KxHostProgressDialog"),
                                [&](QWidget* w, KUiDriver& driver) {
                                    driver.click(w, QStringLiteral("btnCancel"));
                                    openAfterCancel = w->isVisible();
                                    // If the handler answered 1 the dialog is still open and the
                                    // modal loop would go on, so the test ends it with 1. That
                                    // also tells the two endings apart: 2 comes from the cancel, 1
                                    // from here.
                                    if (openAfterCancel)
                                        static_cast<QDialog*>(w)->done(1); // the task finished
                                });
    QCOMPARE(cancel.m_calls, 1);
    QCOMPARE(openAfterCancel, !closes);
    QCOMPARE(result, closes ? 2 : 1);
}

void tst_HostDialogs::progressIgnoresASecondPressWhileTheHandlerAsks()
{
    ScriptedCancel cancel;
    KComPtr<IShellDialog> dialog = create(16401, nullptr, &cancel);
    QWidget* w = nullptr;
    dialog->_Handle(&w);
    auto* progress = static_cast<KxHostProgressDialog*>(w);
    // Starts as true, so the test passes only if the nested request really ran and was turned
    // down.
    bool secondClosed = true;
    // The handler asks the user (here: presses cancel again) before it answers.
    cancel.m_onCancel = [&] { secondClosed = progress->requestCancel(); };
    // The click calls cancel(), whose hook asks again; that inner request returns false without
    // reaching the handler, so the count stays 1. The handler then gives its default answer 0 and
    // the outer press closes the dialog with 2.
    const int result = runModal(
        dialog.get(), QStringLiteral("KxHostProgressDialog"),
        [](QWidget* d, KUiDriver& driver) { driver.click(d, QStringLiteral("btnCancel")); });
    QVERIFY(!secondClosed);
    QCOMPARE(cancel.m_calls, 1);
    QCOMPARE(result, 2);
}

void tst_HostDialogs::progressSurvivesAHandlerThatClosesIt()
{
    ScriptedCancel cancel;
    // detach() leaves the one reference in a raw pointer. The hook below releases it, and a
    // KComPtr still holding it would release it a second time.
    IShellDialog* raw = create(16401, nullptr, &cancel).detach();
    QWidget* w = nullptr;
    raw->_Handle(&w);
    // Turns null by itself when the widget is destroyed, which is the way to notice that without
    // touching a dead object.
    QPointer<QWidget> guard(w);
    // The owner closes the dialog and lets go of it from inside cancel().
    cancel.m_onCancel = [&] {
        // Close comes first because Release may give up the last reference, after which raw must
        // not be used.
        raw->Close();
        raw->Release();
    };
    // Shown without a modal loop, so the click comes straight from the test and control returns
    // here once the handler has let go of the dialog.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    KUiDriver driver(2000);
    // The dialog's own click handling is still on the call stack when its owner releases it. The
    // dialog must therefore put off its destruction until cancel() has returned.
    QVERIFY(driver.click(w, QStringLiteral("btnCancel")));
    QCOMPARE(cancel.m_calls, 1);
    // Keeps processing events while it waits, so a deferred deletion gets its chance to run; a
    // dialog that is never destroyed fails here.
    QTRY_VERIFY(!guard);
}

FOLIO_TEST_MAIN(tst_HostDialogs)
#include "tst_hostdialogs.moc"
