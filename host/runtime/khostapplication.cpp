// SPDX-License-Identifier: MIT
#include "khostapplication.h"

#include "ikdocument.h"
#include "ishelldialog.h"
#include "ksettings.h"

#include <QString>

// The settings behind IKPdfCommandHost, keyed by setting number in the group "CommandHost".
class KHostApplication::CommandHost final : public IKPdfCommandHost
{
public:
    // A plain pointer on purpose: a counted reference to the owner, which deletes this object,
    // would form a cycle and keep both alive.
    explicit CommandHost(KHostApplication* owner) : m_owner(owner) {}

    HRESULT QueryInterface(const KIID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKPdfCommandHost>()) {
            *object = static_cast<IKPdfCommandHost*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives as long as its application.
    ULONG AddRef() override { return m_owner->AddRef(); }
    // The last release deletes the application and this object with it, so nothing here may be
    // touched afterwards.
    ULONG Release() override { return m_owner->Release(); }

    HRESULT GetSetting(std::uint32_t id, QString* value) override
    {
        if (!value)
            return E_POINTER;
        KSettings s;
        const QString key = settingKey(id);
        // S_FALSE is a success code: a caller that must tell an unset value from an empty one has
        // to compare with S_OK.
        if (!s.contains(key)) {
            value->clear();
            return S_FALSE;
        }
        *value = s.value(key).toString();
        return S_OK;
    }
    HRESULT SetSetting(std::uint32_t id, const QString& value) override
    {
        KSettings s;
        s.setValue(settingKey(id), value);
        // Writes at once, so that status() can report a failed write; setValue alone only changes
        // the value in memory.
        s.sync();
        return s.status() == QSettings::NoError ? S_OK : E_FAIL;
    }

private:
    static QString settingKey(std::uint32_t id)
    {
        // Pads the number to eight hex digits. toUpper works on the whole key, group name
        // included, and the replacement then restores the small x: 0x1a2b gives
        // "COMMANDHOST/0x00001A2B". Reading and writing must both build the key here, or saved
        // values are not found.
        return QStringLiteral("CommandHost/0x%1").arg(id, 8, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
    }
    KHostApplication* m_owner;
};

KComPtr<KHostApplication> KHostApplication::create()
{
    return KComPtr<KHostApplication>::adopt(new KHostApplication);
}

KHostApplication::KHostApplication()
    : m_pool(&m_poolData, this), m_commandHost(new CommandHost(this))
{
    KSettings s;
    // Read once, so a changed setting takes effect only with the next application object.
    m_poolData.maxWorkers = s.value(QStringLiteral("ThreadPool/maxWorkers"), 0).toInt();
}

KHostApplication::~KHostApplication()
{
    // Comes first because the stop hook works on m_poolData, a member that is destroyed after this
    // body.
    shutdownThreadPool();
    // The command host has no count of its own, so it is deleted here and not by a Release.
    delete m_commandHost;
}

HRESULT KHostApplication::QueryInterface(const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown is answered through the IKApplication base each time, because COM callers compare
    // IUnknown pointers to tell whether two interfaces belong to one object.
    if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKApplication>())
        *object = static_cast<IKApplication*>(this);
    else if (iid == kiidOf<IKPdfApplication>())
        *object = static_cast<IKPdfApplication*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG KHostApplication::AddRef() { return ULONG(m_refs.ref() ? m_refs.loadAcquire() : 0); }

ULONG KHostApplication::Release()
{
    // deref returns false when the count reaches zero, so exactly one caller deletes the object.
    if (!m_refs.deref()) {
        delete this;
        return 0;
    }
    return ULONG(m_refs.loadAcquire());
}

// Shared body of the getters below. An object that was not set gives E_FAIL and a null result;
// otherwise the caller receives a reference of its own and must release it.
template <class T> static HRESULT handOut(const KComPtr<T>& held, T** out)
{
    if (!out)
        return E_POINTER;
    *out = held.get();
    if (!*out)
        return E_FAIL;
    (*out)->AddRef();
    return S_OK;
}

HRESULT KHostApplication::GetActiveFrame(IUnknown** frame) { return handOut(m_frame, frame); }
HRESULT KHostApplication::GetActiveMainWindow(IKMainWindow** window) { return handOut(m_mainWindow, window); }
HRESULT KHostApplication::GetEditSession(std::int32_t, IUnknown** session) { return handOut(m_editSession, session); }
HRESULT KHostApplication::GetActiveDocument(IKDocument** document) { return handOut(m_document, document); }
HRESULT KHostApplication::GetView(IUnknown** view) { return handOut(m_view, view); }
HRESULT KHostApplication::GetDialogManager(IKDialogManager** manager) { return handOut(m_dialogManager, manager); }
HRESULT KHostApplication::GetEditState(IKEditState** state) { return handOut(m_editState, state); }

HRESULT KHostApplication::QueryService(const KIID& service, void** object)
{
    if (!object)
        return E_POINTER;
    if (service == kiidOf<IKPdfCommandHost>()) {
        *object = static_cast<IKPdfCommandHost*>(m_commandHost);
        // Counts on the application, so a command host still in use keeps the whole application
        // alive.
        m_commandHost->AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Points at a member and adds no reference, so it is valid only while the application lives.
CTQ_ThreadPool* KHostApplication::GetThreadPool() { return &m_pool; }

std::int32_t KHostApplication::IsThreadPoolRunning() { return m_poolRunning.loadAcquire(); }

// Runs the starter before raising the flag; the release store pairs with the acquire load in
// IsThreadPoolRunning, so a thread that reads 1 also sees what the starter wrote. Without a
// starter the flag is raised all the same, and a second call runs the starter again.
HRESULT KHostApplication::StartThreadPool()
{
    if (m_poolStarter)
        m_poolStarter();
    m_poolRunning.storeRelease(1);
    return S_OK;
}

// Replaces all three together, so that view and frame do not stay behind from an earlier document.
// A null argument makes the matching getter return E_FAIL.
void KHostApplication::setDocument(IKDocument* document, IUnknown* view, IUnknown* frame)
{
    m_document = KComPtr<IKDocument>(document);
    m_view = KComPtr<IUnknown>(view);
    m_frame = KComPtr<IUnknown>(frame);
}

void KHostApplication::setMainWindow(IKMainWindow* window) { m_mainWindow = KComPtr<IKMainWindow>(window); }
void KHostApplication::setDialogManager(IKDialogManager* manager) { m_dialogManager = KComPtr<IKDialogManager>(manager); }
void KHostApplication::setEditState(IKEditState* state) { m_editState = KComPtr<IKEditState>(state); }
void KHostApplication::setEditSession(IUnknown* session) { m_editSession = KComPtr<IUnknown>(session); }
void KHostApplication::setThreadPoolStarter(std::function<void()> starter) { m_poolStarter = std::move(starter); }

void KHostApplication::setThreadPoolProcessorCount(std::int32_t count)
{
    // Zero and negative counts are stored as 0: 8 stays 8, -1 becomes 0.
    m_poolData.processorCountOverride = count > 0 ? count : 0;
}

// Only a hook result of 0 counts as stopped. On any other result the running flag keeps its value
// and false is returned, so the caller can try again. The destructor calls this too, so it may run
// more than once.
bool KHostApplication::shutdownThreadPool(std::int32_t timeoutMs)
{
    bool stopped = true;
    // The engine installs the hook when it starts the pool's manager; no hook, no threads.
    if (auto stop = m_poolData.stopThreads)
        stopped = stop(&m_poolData, timeoutMs) == 0;
    if (stopped)
        m_poolRunning.storeRelease(0);
    return stopped;
}
