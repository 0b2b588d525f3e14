// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kxdialogmanager.h"
#include "kxshelldialogfactory.h"

#include "foliotest.h"
#include "irostringsmap.h"
#include "kcomptr.h"

namespace {

// The least a shell dialog must do for the factory and the manager.
class FakeDialog final : public IShellDialogInit
{
public:
    // Static because the factory hands back only an interface. It grows over the whole run, so a
    // test has to compare it with a value taken beforehand.
    static int s_created;
    // The parent given to the latest creation. It is only remembered for comparison and may point
    // to a widget that is already gone.
    static QWidget* s_lastParent;

    explicit FakeDialog(QWidget* parent) { ++s_created; s_lastParent = parent; }

    HRESULT QueryInterface(const KIID& iid, void** object) override
    {
        // The three ids share one pointer, converted to IShellDialogInit.
        // managerHandsParametersBeforeInitialising() depends on this when it casts back to
        // FakeDialog.
        if (iid == kiidOf<IUnknown>() || iid == kiidOf<IShellDialog>() || iid == kiidOf<IShellDialogInit>()) {
            *object = static_cast<IShellDialogInit*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // Kept in a local because m_refs may not be read once the object has deleted itself.
        const ULONG r = --m_refs;
        if (!r)
            delete this;
        return r;
    }

    HRESULT _Handle(QWidget** w) override { *w = nullptr; return S_OK; }
    HRESULT Get_Name(BSTR* n) override { *n = nullptr; return S_OK; }
    HRESULT Get_Active(std::int32_t* a) override { *a = 0; return S_OK; }
    HRESULT Get_UserData(void** d) override { *d = m_userData; return S_OK; }
    HRESULT Set_UserData(void* d) override { m_userData = d; return S_OK; }
    HRESULT Get_Caption(BSTR* c) override { *c = nullptr; return S_OK; }
    HRESULT Set_Caption(LPCWSTR) override { return S_OK; }
    HRESULT Get_Visible(std::int32_t* v) override { *v = 0; return S_OK; }
    HRESULT Set_Visible(std::int32_t) override { return S_OK; }
    HRESULT Activate() override { return S_OK; }
    HRESULT Update() override { return S_OK; }
    // Answers 1 at once without running a loop, so nothing has to close this dialog.
    HRESULT ShowModal(std::int32_t* r) override { *r = 1; return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT Get_ObjParam(IUnknown** p) override { *p = nullptr; return S_OK; }
    // Keeps the object only as an IROStringsMap. Whether m_params is set is what initialize()
    // looks at later.
    HRESULT Set_ObjParam(IUnknown* p) override
    {
        m_params = kQuery<IROStringsMap>(p);
        return S_OK;
    }
    HRESULT Get_EnvParam(IUnknown** p) override { *p = nullptr; return S_OK; }
    HRESULT Set_EnvParam(IUnknown*) override { return S_OK; }
    HRESULT Get_DialogEvent(IUnknown** e) override { *e = nullptr; return S_OK; }
    HRESULT Set_DialogEvent(IUnknown*) override { return S_OK; }
    HRESULT AvoidRect(const QRect*) override { return S_OK; }
    HRESULT Raise() override { return S_OK; }
    HRESULT ForceShowModal(std::int32_t* r) override { return ShowModal(r); }
    std::int32_t Get_PluginFlag() override { return 1; }
    HRESULT ForceActivate() override { return S_OK; }
    HRESULT initialize() override
    {
        // Parameters must have arrived before the dialog initialises from them.
        m_initializedWithParams = bool(m_params);
        // Counted so that a manager which initialises twice is caught as well as one which forgets
        // to.
        ++m_initialized;
        return S_OK;
    }
    HRESULT attachApiWrapper(IUnknown*) override { return S_OK; }

    int m_initialized = 0;
    // Records the state at the moment of initialize(). Looking at m_params afterwards would not
    // reveal parameters that came too late.
    bool m_initializedWithParams = false;

private:
    // The creator owns the first reference, which is why the tests take new objects over with
    // adopt() and do not add another.
    ULONG m_refs = 1;
    void* m_userData = nullptr;
    KComPtr<IROStringsMap> m_params;
};

int FakeDialog::s_created = 0;
QWidget* FakeDialog::s_lastParent = nullptr;

// Returns the dialog with its count at 1, and that reference passes to the caller. The address of
// this function is also what unregisterDialog() is given to say which creator is meant.
IShellDialogInit* createFake(QWidget* parent) { return new FakeDialog(parent); }

// Registered while the executable loads, the way a module registers its dialogs.
const bool g_registered = (KxShellDialogFactory::registerDialog(26001, &createFake), true);

// A string map as small as the dialogs need.
class OneEntryMap final : public IROStringsMap
{
public:
    // Hands out the pointer without AddRef(), since this map keeps no count that could be raised.
    HRESULT QueryInterface(const KIID& iid, void** object) override
    {
        const bool known = iid == kiidOf<IUnknown>() || iid == kiidOf<IROStringsMap>();
        *object = known ? static_cast<IROStringsMap*>(this) : nullptr;
        return known ? S_OK : E_NOINTERFACE;
    }
    // Fixed answers: the map lives on a test's stack, so its lifetime is the scope and Release()
    // must not reach 0. Whoever keeps a pointer has to let go before that scope ends.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT getCount(std::uint32_t* c) override { *c = 1; return S_OK; }
    HRESULT reserved1() override { return E_NOTIMPL; }
    std::uint32_t reserved2() override { return 0xFFFFFFFFu; }
    HRESULT toString(BSTR* t) override { *t = kBstrFromQString(QStringLiteral("Tips=x\r\n")); return S_OK; }
    HRESULT keyAt(std::uint32_t, BSTR* k) override { *k = kBstrFromQString(QStringLiteral("Tips")); return S_OK; }
    HRESULT valueAt(std::uint32_t, BSTR* v) override { *v = kBstrFromQString(QStringLiteral("x")); return S_OK; }
    // Ignores the key and answers x for any name, just as indexOf() answers 0 for any name.
    HRESULT value(LPCWSTR, BSTR* v) override { *v = kBstrFromQString(QStringLiteral("x")); return S_OK; }
    std::int32_t indexOf(LPCWSTR) override { return 0; }
};

} // namespace

// The factory's registrations are static and so shared by the cases. Id 26001 is registered while
// the program loads and stays, 26002 is added and removed within its own case, and 26099 is left
// unregistered so that it can stand for an unknown id.
class tst_ShellDialogFactory : public QObject
{
    Q_OBJECT
private slots:
    void creatorRegisteredAtLoadIsFoundById();
    void unknownIdsCreateNothing();
    void managerHandsParametersBeforeInitialising();
    void unregisterKeepsAReplacedCreator();
};

void tst_ShellDialogFactory::creatorRegisteredAtLoadIsFoundById()
{
    QVERIFY(g_registered);
    QVERIFY(KxShellDialogFactory::isRegistered(26001));
    QWidget parent;
    const int before = FakeDialog::s_created;
    // adopt() takes over the reference the dialog was created with. Adding one instead would leave
    // the count at 1 when the pointer goes, and the dialog would never be deleted.
    KComPtr<IShellDialogInit> dialog = KComPtr<IShellDialogInit>::adopt(KxShellDialogFactory::createDialog(26001, &parent));
    QVERIFY(dialog);
    QCOMPARE(FakeDialog::s_created, before + 1);
    QCOMPARE(FakeDialog::s_lastParent, &parent);
}

// Tests both layers: the factory answers an unknown id with a null pointer, and the manager turns
// that into a failure code and leaves the out pointer empty.
void tst_ShellDialogFactory::unknownIdsCreateNothing()
{
    QVERIFY(!KxShellDialogFactory::isRegistered(26099));
    QVERIFY(!KxShellDialogFactory::createDialog(26099, nullptr));

    KComPtr<KxDialogManager> manager = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    KComPtr<IShellDialog> dialog;
    QVERIFY(kFailed(manager->CreateShellDialog(26099, nullptr, 0, 0, nullptr, dialog.put())));
    QVERIFY(!dialog);
}

void tst_ShellDialogFactory::managerHandsParametersBeforeInitialising()
{
    QWidget window;
    KComPtr<KxDialogManager> manager = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    // Set before the dialog is created, because the creator receives its parent at that moment;
    // s_lastParent is compared with this window at the end.
    manager->setParentWidget(&window);
    // Declared before the dialog pointer, so the dialog, which keeps the map in m_params, is let
    // go while the map still exists.
    OneEntryMap params;
    KComPtr<IShellDialog> dialog;
    QVERIFY(kSucceeded(manager->CreateShellDialog(26001, &params, 0, 0, nullptr, dialog.put())));
    QVERIFY(dialog);
    // static_cast checks nothing at run time. This holds only because id 26001 was registered with
    // createFake(), which makes a FakeDialog.
    auto* fake = static_cast<FakeDialog*>(static_cast<IShellDialogInit*>(dialog.get()));
    QCOMPARE(fake->m_initialized, 1);
    QVERIFY(fake->m_initializedWithParams);
    QCOMPARE(FakeDialog::s_lastParent, &window);
}

// Removing a registration takes the id and the creator, and it works only for the creator now in
// force. After createFake is replaced by other, removing createFake leaves 26002 registered;
// removing other clears it.
void tst_ShellDialogFactory::unregisterKeepsAReplacedCreator()
{
    // Without captures the lambda converts to a plain function pointer, as registerDialog() gets
    // in the case of createFake.
    auto other = [](QWidget* parent) -> IShellDialogInit* { return new FakeDialog(parent); };
    KxShellDialogFactory::registerDialog(26002, &createFake);
    KxShellDialogFactory::registerDialog(26002, other);
    KxShellDialogFactory::unregisterDialog(26002, &createFake); // not the current one
    QVERIFY(KxShellDialogFactory::isRegistered(26002));
    // Also leaves the shared registry without 26002 once the case is over.
    KxShellDialogFactory::unregisterDialog(26002, other);
    QVERIFY(!KxShellDialogFactory::isRegistered(26002));
}

FOLIO_TEST_MAIN(tst_ShellDialogFactory)
#include "tst_shelldialogfactory.moc"
