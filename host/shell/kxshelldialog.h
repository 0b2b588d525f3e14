// SPDX-License-Identifier: MIT
#pragma once

// Shell dialogs: the host's dialog windows that the dialog manager creates by number.
//
// KxShellDialogRefless implements IShellDialog on top of KxStyleDialog without counting
// references (AddRef answers 2, Release 1): its lifetime is its Qt owner's. KxShellDialog adds a
// real reference count: it is created with one reference for the creator's caller, and the last
// Release deletes it (deleteLater while it is still in ShowModal's loop). A dialog that is
// destroyed by its Qt parent while references remain leaves them dangling, so callers release
// before the parent goes. GUI thread only.

#include "kxstyledialog.h"

#include "ishelldialog.h"
#include "kcomptr.h"

#include <QRect>

class IROStringsMap;

KCOM_DECLARE_IID(IShellTabsGetter, "{8D7E6F5A-4B3C-4D2E-9F1A-0B2C3D4E5F61}");
KCOM_DECLARE_IID(IDlgError, "{9E8F7A6B-5C4D-4E3F-A02B-1C2D3E4F5A72}");

// Shell dialogs with tab pages answer this; the host's own dialogs have none.
class IShellTabsGetter : public IUnknown
{
protected:
    ~IShellTabsGetter() = default;
};

// Shell dialogs that report errors answer this; the host's own dialogs report none.
class IDlgError : public IUnknown
{
protected:
    ~IDlgError() = default;
};

class HOST_SHELL_EXPORT KxShellDialogRefless : public KxStyleDialog,
                                               public IShellDialogInit,
                                               public IShellTabsGetter,
                                               public IDlgError
{
    Q_OBJECT
public:
    explicit KxShellDialogRefless(QWidget* parent = nullptr,
                                  Qt::WindowFlags flags = Qt::WindowFlags());
    ~KxShellDialogRefless() override;

    // IUnknown: IUnknown, IShellDialog, IShellDialogInit, IShellTabsGetter, IDlgError.
    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IShellDialog, in slot order.
    HRESULT _Handle(QWidget** widget) override;        // this dialog
    HRESULT Get_Name(BSTR* name) override;             // objectName()
    HRESULT Get_Active(std::int32_t* active) override; // isActiveWindow()
    HRESULT Get_UserData(void** data) override;
    HRESULT Set_UserData(void* data) override;   // stores, answers dialogUserdataChanged()
    HRESULT Get_Caption(BSTR* caption) override; // windowTitle()
    HRESULT Set_Caption(LPCWSTR caption) override;
    HRESULT Get_Visible(std::int32_t* visible) override; // 1 when visible
    HRESULT Set_Visible(std::int32_t visible) override;
    HRESULT Activate() override;                      // raise() and activateWindow()
    HRESULT Update() override;                        // update()
    HRESULT ShowModal(std::int32_t* result) override; // exec(); its result
    HRESULT Close() override;                         // reject() when visible, else close()
    HRESULT Get_ObjParam(IUnknown** param) override;  // the map, with a new reference
    HRESULT
    Set_ObjParam(IUnknown* param) override; // queries the map, answers dialogObjParamChanged()
    HRESULT Get_EnvParam(IUnknown** param) override;
    HRESULT Set_EnvParam(IUnknown* param) override;
    HRESULT Get_DialogEvent(IUnknown** events) override;
    HRESULT Set_DialogEvent(IUnknown* events) override;
    HRESULT AvoidRect(const QRect* rect) override;         // stored; see avoidRect()
    HRESULT Raise() override;                              // raise() and activateWindow()
    HRESULT ForceShowModal(std::int32_t* result) override; // ShowModal
    std::int32_t Get_PluginFlag() override;                // 0 for host dialogs
    HRESULT ForceActivate() override;                      // show(), raise(), activateWindow()
    HRESULT initialize() override;                         // S_OK
    HRESULT attachApiWrapper(IUnknown* wrapper) override;

    // The result that exec() and ShowModal report for the next reject(): reject() then closes
    // with this code instead of QDialog::Rejected (0). rejected() and finished(0) are still
    // emitted as for any rejection. A close with any other code clears it.
    void setDialogResult(int code);
    // The code the dialog last closed with (as result()), or the preset of setDialogResult.
    int dialogResult() const;

    // True while ShowModal's loop runs.
    bool isInModalLoop() const;
    // True while ShowModal runs or a CallbackScope is open: a last Release then defers the
    // deletion (deleteLater) instead of deleting at once.
    bool isDeletionDeferred() const;

    // A title bar the dialog shows in place of the system one; calls onCustomTitleBarAdded().
    void setCustomTitleBar(QWidget* titleBar);
    QWidget* customTitleBar() const;

    void done(int code) override;

protected:
    virtual void onCustomTitleBarAdded();
    // The shell dialog number.
    virtual int dialogId() = 0;
    // Called at once by Set_ObjParam; answers Set_ObjParam's result.
    virtual int dialogObjParamChanged();
    // Called at once by Set_UserData; answers Set_UserData's result.
    virtual int dialogUserdataChanged();

    // Open while the dialog calls out to code that may release it (a cancel handler, say).
    class CallbackScope
    {
    public:
        explicit CallbackScope(KxShellDialogRefless* dialog) : m_dialog(dialog)
        {
            ++m_dialog->m_callbackDepth;
        }
        ~CallbackScope() { --m_dialog->m_callbackDepth; }
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;

    private:
        KxShellDialogRefless* m_dialog;
    };

    void* userData() const;
    // The parameter map given with Set_ObjParam, or null. Borrowed: the dialog holds one
    // reference until the next Set_ObjParam or its destruction.
    IROStringsMap* objParam() const;
    QRect avoidRect() const;
    IUnknown* envParam() const;
    IUnknown* dialogEvents() const;

private:
    void* m_userData = nullptr;
    KComPtr<IROStringsMap> m_objParam;
    KComPtr<IUnknown> m_envParam;
    KComPtr<IUnknown> m_dialogEvents;
    KComPtr<IUnknown> m_apiWrapper;
    QRect m_avoidRect;
    QWidget* m_titleBar = nullptr;
    int m_presetResult = 0;
    bool m_hasPresetResult = false;
    int m_modalDepth = 0;
    int m_callbackDepth = 0;
};

class HOST_SHELL_EXPORT KxShellDialog : public KxShellDialogRefless
{
    Q_OBJECT
public:
    explicit KxShellDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~KxShellDialog() override;

    // Counts for real; the count starts at 1.
    ULONG AddRef() override;
    ULONG Release() override;
    ULONG refCount() const;

    // true: a last Release while the dialog is visible keeps it until it closes, then deletes it.
    void setReleaseOnClose(bool enabled);
    bool releaseOnClose() const;

private:
    void deleteSelf();

    ULONG m_refs = 1;
    bool m_releaseOnClose = false;
    bool m_orphaned = false;
};
