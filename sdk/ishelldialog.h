// SPDX-License-Identifier: MIT
#pragma once

// Shell dialogs: windows the host's dialog manager creates by number, shows modally and closes.

#include "kbstr.h"
#include "kcom.h"

class QWidget;
class QRect;
class IROStringsMap;
class IKPdfCancelExec;

KCOM_DECLARE_IID(IShellDialog, "{4E3A2B1C-6D5F-4A7E-9B8C-0D1E2F3A4B5C}");
KCOM_DECLARE_IID(IShellDialogInit, "{5F4B3C2D-7E6A-4B8F-AC9D-1E2F3A4B5C6D}");
KCOM_DECLARE_IID(IKDialogManager, "{6A5C4D3E-8F7B-4C9A-BDAE-2F3A4B5C6D7E}");

// Shell dialog numbers.
enum KShellDialogId : std::int32_t {
    KDlgHostTips = 16388,
    KDlgHostMessage = 16392,
    KDlgHostProgress = 16401,
    KDlgDeletePages = 16407,
    KDlgInsertPages = 16547,
};

// Results of the message dialogs.
enum KDialogResult : std::int32_t {
    KDlgResultOk = 1,
    KDlgResultCancel = 2,
    KDlgResultYes = 6,
    KDlgResultNo = 7,
    KDlgResultEscape = 8,
};

class IShellDialog : public IUnknown
{
public:
    virtual HRESULT _Handle(QWidget** widget) = 0;
    virtual HRESULT Get_Name(BSTR* name) = 0;
    virtual HRESULT Get_Active(std::int32_t* active) = 0;
    virtual HRESULT Get_UserData(void** data) = 0;
    // Reaches the dialog's user-data hook at once; answers the hook's result.
    virtual HRESULT Set_UserData(void* data) = 0;
    virtual HRESULT Get_Caption(BSTR* caption) = 0;
    virtual HRESULT Set_Caption(LPCWSTR caption) = 0;
    virtual HRESULT Get_Visible(std::int32_t* visible) = 0;
    virtual HRESULT Set_Visible(std::int32_t visible) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Update() = 0;
    // Returns when the dialog closes, with its result code.
    virtual HRESULT ShowModal(std::int32_t* result) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT Get_ObjParam(IUnknown** param) = 0;
    // Reaches the dialog's parameter hook at once.
    virtual HRESULT Set_ObjParam(IUnknown* param) = 0;
    virtual HRESULT Get_EnvParam(IUnknown** param) = 0;
    virtual HRESULT Set_EnvParam(IUnknown* param) = 0;
    virtual HRESULT Get_DialogEvent(IUnknown** events) = 0;
    virtual HRESULT Set_DialogEvent(IUnknown* events) = 0;
    virtual HRESULT AvoidRect(const QRect* rect) = 0;
    virtual HRESULT Raise() = 0;
    virtual HRESULT ForceShowModal(std::int32_t* result) = 0;
    // Answers 1 for dialogs supplied by a plug-in module.
    virtual std::int32_t Get_PluginFlag() = 0;
    virtual HRESULT ForceActivate() = 0;
    virtual HRESULT initialize() = 0;
    virtual HRESULT attachApiWrapper(IUnknown* wrapper) = 0;

protected:
    ~IShellDialog() = default;
};

// What a dialog creator hands back to the host's dialog factory.
class IShellDialogInit : public IShellDialog
{
protected:
    ~IShellDialogInit() = default;
};

class IKDialogManager : public IUnknown
{
public:
    // Creates shell dialog `id` with its parameter map (may be null) and, for progress
    // dialogs, the handler the cancel button calls. The dialog comes back in `dialog` with one
    // reference for the caller.
    virtual HRESULT CreateShellDialog(std::int32_t id, IROStringsMap* params, std::int32_t reserved1,
                                      std::int32_t reserved2, IKPdfCancelExec* cancelHandler,
                                      IShellDialog** dialog) = 0;

protected:
    ~IKDialogManager() = default;
};
