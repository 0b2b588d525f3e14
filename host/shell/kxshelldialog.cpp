// SPDX-License-Identifier: MIT
#include "kxshelldialog.h"

#include "irostringsmap.h"

#include <QPointer>

// Puts the shell's dialog interfaces on a Qt dialog in two layers. The lower one implements the
// calls and reports constant reference counts, so references do not decide its lifetime;
// KxShellDialog counts them and deletes itself after the last one. Parameter and user-data setters
// store the value and then call a virtual hook. Results go through done(), where a preset may
// replace a rejection, and ShowModal() returns them. Depth counters for modal loops and callbacks
// tell whether deletion has to wait.
KxShellDialogRefless::KxShellDialogRefless(QWidget* parent, Qt::WindowFlags flags)
    : KxStyleDialog(parent, flags)
{
}

KxShellDialogRefless::~KxShellDialogRefless() = default;

HRESULT KxShellDialogRefless::QueryInterface(const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The three related interfaces share one pointer, so a query for IUnknown gives the same
    // identity each time. The others are separate bases, and each needs its cast to yield the
    // right address.
    if (iid == kiidOf<IUnknown>() || iid == kiidOf<IShellDialog>() ||
        iid == kiidOf<IShellDialogInit>())
        *object = static_cast<IShellDialogInit*>(this);
    else if (iid == kiidOf<IShellTabsGetter>())
        *object = static_cast<IShellTabsGetter*>(this);
    else if (iid == kiidOf<IDlgError>())
        *object = static_cast<IDlgError*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // A virtual call: KxShellDialog takes a real reference here, while the lower layer counts
    // nothing.
    AddRef();
    return S_OK;
}

// A constant, as is the 1 from Release(): callers never see zero, and the dialog's owner has to
// delete it by other means.
ULONG KxShellDialogRefless::AddRef()
{
    return 2;
}

ULONG KxShellDialogRefless::Release()
{
    return 1;
}

HRESULT KxShellDialogRefless::_Handle(QWidget** widget)
{
    if (!widget)
        return E_POINTER;
    *widget = this;
    return S_OK;
}

HRESULT KxShellDialogRefless::Get_Name(BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = kBstrFromQString(objectName());
    return S_OK;
}

HRESULT KxShellDialogRefless::Get_Active(std::int32_t* active)
{
    if (!active)
        return E_POINTER;
    *active = isActiveWindow() ? 1 : 0;
    return S_OK;
}

HRESULT KxShellDialogRefless::Get_UserData(void** data)
{
    if (!data)
        return E_POINTER;
    *data = m_userData;
    return S_OK;
}

HRESULT KxShellDialogRefless::Set_UserData(void* data)
{
    m_userData = data;
    // The value is stored before the hook runs, so an override reads the new data through
    // userData(). Its return value becomes the result of this call.
    return dialogUserdataChanged();
}

HRESULT KxShellDialogRefless::Get_Caption(BSTR* caption)
{
    if (!caption)
        return E_POINTER;
    *caption = kBstrFromQString(windowTitle());
    return S_OK;
}

HRESULT KxShellDialogRefless::Set_Caption(LPCWSTR caption)
{
    setWindowTitle(kQStringFromWide(caption));
    return S_OK;
}

HRESULT KxShellDialogRefless::Get_Visible(std::int32_t* visible)
{
    if (!visible)
        return E_POINTER;
    *visible = isVisible() ? 1 : 0;
    return S_OK;
}

HRESULT KxShellDialogRefless::Set_Visible(std::int32_t visible)
{
    setVisible(visible != 0);
    return S_OK;
}

HRESULT KxShellDialogRefless::Activate()
{
    raise();
    activateWindow();
    return S_OK;
}

HRESULT KxShellDialogRefless::Update()
{
    update();
    return S_OK;
}

HRESULT KxShellDialogRefless::ShowModal(std::int32_t* result)
{
    // The dialog may delete itself on close (WA_DeleteOnClose): touch no member after exec()
    // unless it still lives.
    QPointer<KxShellDialogRefless> guard(this);
    // A counter rather than a flag, so nested runs add up; above zero it makes deleteSelf()
    // postpone the deletion.
    ++m_modalDepth;
    const int code = exec();
    if (guard)
        --m_modalDepth;
    // The code is a local copy, so it can be reported even if the dialog is gone. A caller that
    // does not need it may pass null.
    if (result)
        *result = code;
    return S_OK;
}

HRESULT KxShellDialogRefless::Close()
{
    // A visible dialog is rejected, which runs through done() with 0 and so lets a preset result
    // apply. A hidden one has no run to end and is just closed.
    if (isVisible())
        reject();
    else
        close();
    return S_OK;
}

HRESULT KxShellDialogRefless::Get_ObjParam(IUnknown** param)
{
    if (!param)
        return E_POINTER;
    *param = m_objParam.get();
    // The caller receives a reference of its own and has to release it; with no parameter set it
    // gets null and still S_OK.
    if (*param)
        (*param)->AddRef();
    return S_OK;
}

HRESULT KxShellDialogRefless::Set_ObjParam(IUnknown* param)
{
    m_objParam = kQuery<IROStringsMap>(param);
    // Called after the map is stored, so an override already sees the new one through objParam().
    return dialogObjParamChanged();
}

HRESULT KxShellDialogRefless::Get_EnvParam(IUnknown** param)
{
    if (!param)
        return E_POINTER;
    *param = m_envParam.get();
    if (*param)
        (*param)->AddRef();
    return S_OK;
}

HRESULT KxShellDialogRefless::Set_EnvParam(IUnknown* param)
{
    m_envParam = KComPtr<IUnknown>(param);
    return S_OK;
}

HRESULT KxShellDialogRefless::Get_DialogEvent(IUnknown** events)
{
    if (!events)
        return E_POINTER;
    *events = m_dialogEvents.get();
    if (*events)
        (*events)->AddRef();
    return S_OK;
}

HRESULT KxShellDialogRefless::Set_DialogEvent(IUnknown* events)
{
    m_dialogEvents = KComPtr<IUnknown>(events);
    return S_OK;
}

HRESULT KxShellDialogRefless::AvoidRect(const QRect* rect)
{
    // Null clears the stored area to an empty rectangle.
    m_avoidRect = rect ? *rect : QRect();
    return S_OK;
}

HRESULT KxShellDialogRefless::Raise()
{
    raise();
    activateWindow();
    return S_OK;
}

HRESULT KxShellDialogRefless::ForceShowModal(std::int32_t* result)
{
    return ShowModal(result);
}

std::int32_t KxShellDialogRefless::Get_PluginFlag()
{
    return 0;
}

HRESULT KxShellDialogRefless::ForceActivate()
{
    // The window has to be shown first, because raising and activating have no effect on a hidden
    // one.
    show();
    raise();
    activateWindow();
    return S_OK;
}

HRESULT KxShellDialogRefless::initialize()
{
    return S_OK;
}

HRESULT KxShellDialogRefless::attachApiWrapper(IUnknown* wrapper)
{
    m_apiWrapper = KComPtr<IUnknown>(wrapper);
    return S_OK;
}

// Prepares the code to report if the dialog is later rejected. It applies to one closing only:
// done() clears it whether it was used or not.
void KxShellDialogRefless::setDialogResult(int code)
{
    m_presetResult = code;
    m_hasPresetResult = true;
}

int KxShellDialogRefless::dialogResult() const
{
    // While a preset is pending it hides the real result; after done() the answer comes from
    // result().
    return m_hasPresetResult ? m_presetResult : result();
}

bool KxShellDialogRefless::isInModalLoop() const
{
    return m_modalDepth > 0;
}

bool KxShellDialogRefless::isDeletionDeferred() const
{
    return m_modalDepth > 0 || m_callbackDepth > 0;
}

void KxShellDialogRefless::setCustomTitleBar(QWidget* titleBar)
{
    m_titleBar = titleBar;
    // The bar is stored first, so an override of the hook can fetch it through customTitleBar().
    onCustomTitleBarAdded();
}

QWidget* KxShellDialogRefless::customTitleBar() const
{
    return m_titleBar;
}

void KxShellDialogRefless::done(int code)
{
    // Only a rejection is replaced. With a preset of 7, done(0) signals 0 but ShowModal() gives 7,
    // whereas done(1) gives 1 and discards the preset.
    const bool usePreset = m_hasPresetResult && code == QDialog::Rejected;
    const int preset = m_presetResult;
    // Cleared before the signals go out, so a slot that sets a new preset keeps it for the next
    // closing, and the local copy still holds the old one.
    m_hasPresetResult = false;
    // The signals go out as for the code given; exec() reads result() only once the loop
    // returns, so the preset set afterwards is what it reports.
    QDialog::done(code);
    if (usePreset)
        setResult(preset);
}

void KxShellDialogRefless::onCustomTitleBarAdded() {}

int KxShellDialogRefless::dialogObjParamChanged()
{
    return 0;
}

int KxShellDialogRefless::dialogUserdataChanged()
{
    return 0;
}

void* KxShellDialogRefless::userData() const
{
    return m_userData;
}

// Borrowed, unlike the pointer from Get_ObjParam(): no reference is added, and it is null until a
// parameter has been set.
IROStringsMap* KxShellDialogRefless::objParam() const
{
    return m_objParam.get();
}

QRect KxShellDialogRefless::avoidRect() const
{
    return m_avoidRect;
}

IUnknown* KxShellDialogRefless::envParam() const
{
    return m_envParam.get();
}

IUnknown* KxShellDialogRefless::dialogEvents() const
{
    return m_dialogEvents.get();
}

KxShellDialog::KxShellDialog(QWidget* parent, Qt::WindowFlags flags)
    : KxShellDialogRefless(parent, flags)
{
}

KxShellDialog::~KxShellDialog() = default;

ULONG KxShellDialog::AddRef()
{
    return ++m_refs;
}

ULONG KxShellDialog::Release()
{
    // An extra release at zero stays at zero instead of wrapping round to a huge count.
    if (m_refs == 0)
        return 0;
    const ULONG left = --m_refs;
    if (left == 0) {
        // With release on close, a dialog still on screen outlives its last reference and is
        // deleted once it finishes. In the other cases it goes now.
        if (m_releaseOnClose && isVisible()) {
            // The count can rise and fall to zero again before the dialog closes; the flag keeps
            // the deletion from being connected twice.
            if (!m_orphaned) {
                m_orphaned = true;
                connect(this, &QDialog::finished, this, &QObject::deleteLater);
            }
        } else {
            deleteSelf();
        }
    }
    // The object may already be deleted here, so the count is returned from the local copy.
    return left;
}

ULONG KxShellDialog::refCount() const
{
    return m_refs;
}

void KxShellDialog::setReleaseOnClose(bool enabled)
{
    m_releaseOnClose = enabled;
}

bool KxShellDialog::releaseOnClose() const
{
    return m_releaseOnClose;
}

void KxShellDialog::deleteSelf()
{
    // Deleting a dialog inside its own exec() or a call-out would pull the stack from under it.
    if (isDeletionDeferred())
        deleteLater();
    else
        delete this;
}
