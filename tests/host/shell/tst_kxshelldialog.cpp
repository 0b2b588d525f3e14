// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kxshelldialog.h"

#include "foliotest.h"
#include "kmodaldialoghelper.h"
#include "teststringsmap.h"

#include <QPointer>

namespace {

// Records what reaches the hooks, and when.
class ProbeDialog : public KxShellDialog
{
public:
    using KxShellDialog::KxShellDialog;

    // Counted rather than flagged, so that a hook called twice for one change is noticed.
    int m_objParamCalls = 0;
    int m_userDataCalls = 0;
    // What dialogUserdataChanged() answers; Set_UserData() is expected to pass it back as its own
    // result.
    int m_userDataAnswer = 0;
    // Filled from inside the hook, which shows that the new map was already stored when the hook
    // ran.
    QString m_tipsSeenInHook;
    void* m_userDataSeenInHook = nullptr;

    using KxShellDialogRefless::objParam;

protected:
    int dialogId() override { return 26100; }
    // Reads the map through objParam(), as a real dialog would. Without a map, or when the lookup
    // of Tips fails, only the counter changes and m_tipsSeenInHook keeps its earlier text.
    int dialogObjParamChanged() override
    {
        ++m_objParamCalls;
        if (IROStringsMap* map = objParam()) {
            KBstr v;
            if (kSucceeded(map->value(u"Tips", v.put())))
                m_tipsSeenInHook = v.toQString();
        }
        return 0;
    }
    int dialogUserdataChanged() override
    {
        ++m_userDataCalls;
        m_userDataSeenInHook = userData();
        return m_userDataAnswer;
    }
};

// A map that counts the references the dialog takes and gives back.
class CountingMap final : public IROStringsMap
{
public:
    // Starts at 0 because the test itself holds no reference, so the number is exactly what others
    // have taken and not yet given back. Release() never deletes, which lets the map live on the
    // stack.
    int m_refs = 0;
    HRESULT QueryInterface(const KIID& iid, void** object) override
    {
        if (iid == kiidOf<IUnknown>() || iid == kiidOf<IROStringsMap>()) {
            *object = static_cast<IROStringsMap*>(this);
            // A successful query hands out a reference that the caller has to release, so it must
            // show in the count.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++m_refs); }
    ULONG Release() override { return ULONG(--m_refs); }
    HRESULT getCount(std::uint32_t* c) override
    {
        *c = 0;
        return S_OK;
    }
    HRESULT reserved1() override { return E_NOTIMPL; }
    std::uint32_t reserved2() override { return 0xFFFFFFFFu; }
    HRESULT toString(BSTR* t) override
    {
        *t = nullptr;
        return S_OK;
    }
    HRESULT keyAt(std::uint32_t, BSTR*) override { return KROSTRINGSMAP_E_INDEX; }
    HRESULT valueAt(std::uint32_t, BSTR*) override { return KROSTRINGSMAP_E_INDEX; }
    // Lookups fail in this map, as its test looks at references only. The hook in ProbeDialog
    // copes with that by skipping the text.
    HRESULT value(LPCWSTR, BSTR*) override { return E_FAIL; }
    std::int32_t indexOf(LPCWSTR) override { return -1; }
};

} // namespace

// Dialogs here start with one reference that the test owns, and they end through Release(), not
// delete. The modal cases name the dialog with the qtspyName property and give the helper the same
// name; both must be done before ShowModal(), which blocks until the callback has closed the
// dialog.
class tst_KxShellDialog : public QObject
{
    Q_OBJECT
private slots:
    void answersTheShellInterfaces_data();
    void answersTheShellInterfaces();
    void objParamReachesTheHookAtOnce();
    void objParamHoldsOneReference();
    void userDataReachesTheHookAtOnceWithItsAnswer();
    void showModalReturnsTheCloseCode_data();
    void showModalReturnsTheCloseCode();
    void presetResultReplacesTheRejection();
    void closeRejectsAVisibleDialog();
    void visibilityAndCaptionRoundTrip();
    void lastReleaseDeletesTheDialog();
    void lastReleaseInsideTheModalLoopDefers();
    void releaseOnCloseKeepsAVisibleDialogUntilClosed();
    void reflessDialogDoesNotCount();
};

// The number in each row is an index into the ids array of answersTheShellInterfaces(), so rows
// and array must stay in the same order.
void tst_KxShellDialog::answersTheShellInterfaces_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("offered");
    QTest::addRow("IUnknown") << 0 << true;
    QTest::addRow("IShellDialog") << 1 << true;
    QTest::addRow("IShellDialogInit") << 2 << true;
    QTest::addRow("IShellTabsGetter") << 3 << true;
    QTest::addRow("IDlgError") << 4 << true;
    QTest::addRow("IROStringsMap") << 5 << false;
}

void tst_KxShellDialog::answersTheShellInterfaces()
{
    QFETCH(int, which);
    QFETCH(bool, offered);
    // Indexed by the which column. The last entry is an interface the dialog must refuse.
    const KIID ids[] = {kiidOf<IUnknown>(),         kiidOf<IShellDialog>(),
                        kiidOf<IShellDialogInit>(), kiidOf<IShellTabsGetter>(),
                        kiidOf<IDlgError>(),        kiidOf<IROStringsMap>()};
    auto* dialog = new ProbeDialog;
    void* object = nullptr;
    const HRESULT hr = dialog->QueryInterface(ids[which], &object);
    QCOMPARE(kSucceeded(hr), offered);
    QCOMPARE(object != nullptr, offered);
    if (offered) {
        // One reference from creation and one from the query. The release that follows brings the
        // count back to 1, so the release at the end of the test is the last.
        QCOMPARE(dialog->refCount(), 2u);
        static_cast<IUnknown*>(object)->Release();
    } else {
        QCOMPARE(hr, E_NOINTERFACE);
    }
    QWidget* handle = nullptr;
    QVERIFY(kSucceeded(dialog->_Handle(&handle)));
    QCOMPARE(handle, static_cast<QWidget*>(dialog));
    QCOMPARE(dialog->Get_PluginFlag(), 0);
    QCOMPARE(dialog->initialize(), S_OK);
    dialog->Release();
}

void tst_KxShellDialog::objParamReachesTheHookAtOnce()
{
    auto* dialog = new ProbeDialog;
    TestStringsMap map{{QStringLiteral("Tips"), QStringLiteral("first")}};
    QCOMPARE(dialog->Set_ObjParam(&map), S_OK);
    QCOMPARE(dialog->m_objParamCalls, 1);
    QCOMPARE(dialog->m_tipsSeenInHook, QStringLiteral("first"));
    QCOMPARE(dialog->objParam(), static_cast<IROStringsMap*>(&map));

    KComPtr<IUnknown> back;
    QVERIFY(kSucceeded(dialog->Get_ObjParam(back.put())));
    // The two pointers have different types, so they are compared as plain addresses. Going
    // through IROStringsMap first picks the address of that base.
    QCOMPARE(static_cast<void*>(back.get()), static_cast<void*>(static_cast<IROStringsMap*>(&map)));

    // Something that is no map clears it, and still reaches the hook.
    QVERIFY(kSucceeded(dialog->Set_ObjParam(static_cast<IShellDialog*>(dialog))));
    // The dialog itself served as the object that is no map: it refuses IROStringsMap, as the last
    // row of answersTheShellInterfaces_data() requires.
    QCOMPARE(dialog->m_objParamCalls, 2);
    QVERIFY(!dialog->objParam());
    back.reset();
    dialog->Release();
}

// Follows the count from outside: 0 before, 1 once set, 1 after setting the same map again, and 0
// when the dialog is gone.
void tst_KxShellDialog::objParamHoldsOneReference()
{
    CountingMap map;
    auto* dialog = new ProbeDialog;
    dialog->Set_ObjParam(&map);
    QCOMPARE(map.m_refs, 1);
    // Setting the same map again must balance taking and giving back. A dialog that only took
    // would stand at 2.
    dialog->Set_ObjParam(&map);
    QCOMPARE(map.m_refs, 1);
    dialog->Release();
    QCOMPARE(map.m_refs, 0);
}

// The hook's answer of 5 has to come back from Set_UserData() itself, which shows that the hook
// ran during the call and not later from the event loop.
void tst_KxShellDialog::userDataReachesTheHookAtOnceWithItsAnswer()
{
    auto* dialog = new ProbeDialog;
    int payload = 42;
    dialog->m_userDataAnswer = 5;
    QCOMPARE(dialog->Set_UserData(&payload), HRESULT(5));
    QCOMPARE(dialog->m_userDataCalls, 1);
    QCOMPARE(dialog->m_userDataSeenInHook, static_cast<void*>(&payload));
    void* back = nullptr;
    QVERIFY(kSucceeded(dialog->Get_UserData(&back)));
    QCOMPARE(back, static_cast<void*>(&payload));
    dialog->Release();
}

// The forced column chooses ForceShowModal() over ShowModal(); both must report the code given to
// done().
void tst_KxShellDialog::showModalReturnsTheCloseCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("forced");
    QTest::addRow("ok") << 1 << false;
    QTest::addRow("cancel") << 2 << false;
    QTest::addRow("yes") << 6 << false;
    QTest::addRow("no, forced") << 7 << true;
}

void tst_KxShellDialog::showModalReturnsTheCloseCode()
{
    QFETCH(int, code);
    QFETCH(bool, forced);
    auto* dialog = new ProbeDialog;
    dialog->setProperty("qtspyName", QStringLiteral("ProbeDialog"));
    KModalDialogHelper helper(QStringLiteral("ProbeDialog"), [code](QWidget* w, KUiDriver&) {
        static_cast<QDialog*>(w)->done(code);
    });
    // No row uses -1, so a result that was never written cannot pass for a real one.
    std::int32_t result = -1;
    QVERIFY(kSucceeded(forced ? dialog->ForceShowModal(&result) : dialog->ShowModal(&result)));
    QCOMPARE(result, code);
    // Can be asked here because the test still holds its reference, which keeps the dialog alive
    // after the loop ends.
    QVERIFY(!dialog->isInModalLoop());
    dialog->Release();
}

// A result set before reject() must win over the usual 0. Here 8 arrives both in the out parameter
// and in result().
void tst_KxShellDialog::presetResultReplacesTheRejection()
{
    auto* dialog = new ProbeDialog;
    dialog->setProperty("qtspyName", QStringLiteral("ProbeDialog"));
    QSignalSpy rejected(dialog, &QDialog::rejected);
    KModalDialogHelper helper(QStringLiteral("ProbeDialog"), [](QWidget* w, KUiDriver&) {
        auto* d = static_cast<ProbeDialog*>(w);
        d->setDialogResult(8);
        d->reject();
    });
    std::int32_t result = -1;
    dialog->ShowModal(&result);
    QCOMPARE(result, 8);
    QCOMPARE(dialog->result(), 8);
    // QDialog::done(8) by itself emits neither accepted() nor rejected(), so a count of 1 shows
    // that the dialog still announces a rejection along with the preset result.
    QCOMPARE(rejected.count(), 1);

    // The preset is used once: a later plain rejection reports 0 again.
    KModalDialogHelper again(QStringLiteral("ProbeDialog"),
                             [](QWidget* w, KUiDriver&) { static_cast<QDialog*>(w)->reject(); });
    // The same dialog can be run again after closing, since it was only hidden and the test's
    // reference is still held.
    dialog->ShowModal(&result);
    QCOMPARE(result, 0);
    dialog->Release();
}

void tst_KxShellDialog::closeRejectsAVisibleDialog()
{
    auto* dialog = new ProbeDialog;
    dialog->setProperty("qtspyName", QStringLiteral("ProbeDialog"));
    KModalDialogHelper helper(QStringLiteral("ProbeDialog"), [](QWidget* w, KUiDriver&) {
        static_cast<ProbeDialog*>(w)->Close();
    });
    std::int32_t result = -1;
    dialog->ShowModal(&result);
    QCOMPARE(result, int(QDialog::Rejected));
    // Starts with the opposite of the expected value, so a Get_Visible() that wrote nothing would
    // fail.
    std::int32_t visible = 1;
    dialog->Get_Visible(&visible);
    QCOMPARE(visible, 0);
    dialog->Release();
}

void tst_KxShellDialog::visibilityAndCaptionRoundTrip()
{
    auto* dialog = new ProbeDialog;
    QVERIFY(kSucceeded(dialog->Set_Caption(u"Pages")));
    KBstr caption;
    dialog->Get_Caption(caption.put());
    QCOMPARE(caption.toQString(), QStringLiteral("Pages"));
    dialog->Set_Visible(1);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    std::int32_t visible = 0;
    dialog->Get_Visible(&visible);
    QCOMPARE(visible, 1);
    QVERIFY(kSucceeded(dialog->Raise()));
    // Closing a modeless dialog hides it but does not end it; it still answers Get_Visible() and
    // waits for the final Release().
    QVERIFY(kSucceeded(dialog->Close()));
    dialog->Get_Visible(&visible);
    QCOMPARE(visible, 0);
    dialog->Release();
}

// The count goes 1, 2, 1, 0, and the guard is checked at 1 and at 0 to show that only the last
// step deletes.
void tst_KxShellDialog::lastReleaseDeletesTheDialog()
{
    auto* dialog = new ProbeDialog;
    QPointer<QDialog> guard(dialog);
    QCOMPARE(dialog->AddRef(), 2u);
    QCOMPARE(dialog->Release(), 1u);
    QVERIFY(guard);
    QCOMPARE(dialog->Release(), 0u);
    // Checked without running the event loop: outside a modal loop the deletion must happen within
    // Release().
    QVERIFY(!guard);
}

// One reference is given back inside the callback and the other after ShowModal() has returned.
// The second keeps the dialog valid while its own loop unwinds, so result and guard can still be
// checked.
void tst_KxShellDialog::lastReleaseInsideTheModalLoopDefers()
{
    auto* dialog = new ProbeDialog;
    dialog->setProperty("qtspyName", QStringLiteral("ProbeDialog"));
    QPointer<QDialog> guard(dialog);
    dialog->AddRef(); // the modal caller's own reference
    KModalDialogHelper helper(QStringLiteral("ProbeDialog"), [](QWidget* w, KUiDriver&) {
        auto* d = static_cast<ProbeDialog*>(w);
        d->Release(); // the creator lets go while the dialog runs
        d->done(1);
    });
    std::int32_t result = -1;
    dialog->ShowModal(&result);
    QCOMPARE(result, 1);
    QVERIFY(guard);
    QCOMPARE(dialog->Release(), 0u);
    // Retried because the deletion may be left to the event loop.
    QTRY_VERIFY(!guard);
}

void tst_KxShellDialog::releaseOnCloseKeepsAVisibleDialogUntilClosed()
{
    auto* dialog = new ProbeDialog;
    dialog->setReleaseOnClose(true);
    QPointer<QDialog> guard(dialog);
    dialog->show();
    // The count reaches 0, yet the visible dialog must stay, because setReleaseOnClose(true) ties
    // its end to closing. Without that, the done() call below would use a deleted object.
    QCOMPARE(dialog->Release(), 0u);
    QVERIFY(guard);
    dialog->done(2);
    QTRY_VERIFY(!guard);
}

// This dialog lives on the stack and ends with its scope, so Release() must not report 0 or delete
// it.
void tst_KxShellDialog::reflessDialogDoesNotCount()
{
    class Plain : public KxShellDialogRefless
    {
    protected:
        int dialogId() override { return 1; }
    } plain;
    // The qualified names call the versions in KxShellDialogRefless directly, without virtual
    // dispatch.
    QCOMPARE(plain.KxShellDialogRefless::AddRef(), 2u);
    QCOMPARE(plain.KxShellDialogRefless::Release(), 1u);
}

FOLIO_TEST_MAIN(tst_KxShellDialog)
#include "tst_kxshelldialog.moc"
