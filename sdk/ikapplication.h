// SPDX-License-Identifier: MIT
#pragma once

// The host application as the module sees it.

#include "kbstr.h"
#include "kcom.h"

#include <QMap>
#include <QString>
#include <QVariant>

// Declares the interfaces through which the module reaches the running host application.
// IKApplication and IKPdfApplication are the entry points: their getters write the active
// document, view, window or dialog manager into an out parameter and report through an HRESULT.
// Objects handed out as IUnknown must be queried for the interface needed. The destructors are
// protected and non-virtual, so a holder cannot delete an object through these pointers; its
// lifetime runs through IUnknown's reference counting.
class QWidget;
class CTQ_ThreadPool;
class IKDocument;
class IKDialogManager;
struct tqoPdfMainWindowNotify;

// Queries match on these identifiers at run time, so a changed digit still compiles but makes the
// lookup fail.
KCOM_DECLARE_IID(IKApplication, "{14253647-5869-4415-8627-38495A6B7C8D}");
KCOM_DECLARE_IID(IKPdfApplication, "{D83F1E78-D767-41E0-AD5D-4F60500F8671}");
KCOM_DECLARE_IID(IKMainWindow, "{25364758-697A-4526-9738-495A6B7C8D9E}");
KCOM_DECLARE_IID(IKEditState, "{36475869-7A8B-4637-A849-5A6B7C8D9EAF}");
KCOM_DECLARE_IID(IKPdfEditContext, "{128482DE-7B98-46AE-9436-55B49D700CFD}");
KCOM_DECLARE_IID(IKPdfEditSession, "{ECE62242-CE8D-4B0A-A44A-DD6E0E6F30A1}");
KCOM_DECLARE_IID(IKPdfCommandHost, "{7B1D3459-647C-4E31-B968-965975674158}");
KCOM_DECLARE_IID(IKPdfInsertSource, "{C8CAC237-5606-413E-956F-99992D67B15F}");

// Host setting numbers read and written through IKPdfCommandHost.
constexpr std::uint32_t KSettingInsertNewPageCustomSize = 0xF00200D2u;

class IKMainWindow : public IUnknown
{
public:
    virtual QWidget* Widget() = 0;
    // The notification is only forward-declared here; code that builds one needs its definition
    // from ikpdfview.h.
    virtual HRESULT PostNotify(const tqoPdfMainWindowNotify& notify) = 0;

protected:
    ~IKMainWindow() = default;
};

// The editor's commit point.
class IKEditState : public IUnknown
{
public:
    virtual HRESULT Commit(std::int32_t how) = 0;

protected:
    ~IKEditState() = default;
};

class IKPdfEditContext : public IUnknown
{
public:
    // Unlike IKEditState::Commit, this answers a plain integer, so don't assume the HRESULT
    // success test applies.
    virtual std::int32_t Commit(std::int32_t how, std::int32_t index, QMap<QString, QVariant>* out) = 0;

protected:
    ~IKPdfEditContext() = default;
};

class IKPdfEditSession : public IUnknown
{
public:
    virtual std::int32_t GetKind() = 0;

protected:
    ~IKPdfEditSession() = default;
};

class IKPdfCommandHost : public IUnknown
{
public:
    // The id is unsigned because setting numbers can exceed the signed 32-bit range: 0xF00200D2 is
    // 4026663122, above 2147483647. Values travel as text, so callers convert numbers themselves.
    virtual HRESULT GetSetting(std::uint32_t id, QString* value) = 0;
    virtual HRESULT SetSetting(std::uint32_t id, const QString& value) = 0;

protected:
    ~IKPdfCommandHost() = default;
};

class IKPdfInsertSource : public IUnknown
{
public:
    // Opens a file as a document of the application.
    virtual HRESULT OpenFile(LPCWSTR path, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                             std::int32_t e, IKDocument** document, std::int32_t f, std::int32_t g,
                             std::int32_t h) = 0;

protected:
    ~IKPdfInsertSource() = default;
};

// Calls go through the virtual table by position, so reordering or inserting methods breaks a host
// built against the old order.
class IKApplication : public IUnknown
{
public:
    // The active frame (offers IKPdfInsertSource); null when no document window is active.
    virtual HRESULT GetActiveFrame(IUnknown** frame) = 0;
    virtual HRESULT GetActiveMainWindow(IKMainWindow** window) = 0;
    virtual HRESULT GetEditSession(std::int32_t kind, IUnknown** session) = 0;
    virtual HRESULT GetActiveDocument(IKDocument** document) = 0;
    // The view object (offers IKPdfView and IKView).
    virtual HRESULT GetView(IUnknown** view) = 0;
    virtual HRESULT GetDialogManager(IKDialogManager** manager) = 0;
    virtual HRESULT GetEditState(IKEditState** state) = 0;

protected:
    ~IKApplication() = default;
};

class IKPdfApplication : public IUnknown
{
public:
    // The result is untyped: the compiler cannot check that the pointer passed in matches the
    // identifier asked for.
    virtual HRESULT QueryService(const KIID& service, void** object) = 0;
    // IKApplication declares the same getter, but neither interface derives from the other, so one
    // pointer cannot be cast to the other.
    virtual HRESULT GetActiveDocument(IKDocument** document) = 0;
    virtual HRESULT GetView(IUnknown** view) = 0;
    // The application's one pool; not reference counted, never destroyed by the module.
    virtual CTQ_ThreadPool* GetThreadPool() = 0;
    virtual std::int32_t IsThreadPoolRunning() = 0;
    // Zero is success for an HRESULT, so don't test this result as a truth value.
    virtual HRESULT StartThreadPool() = 0;

protected:
    ~IKPdfApplication() = default;
};
