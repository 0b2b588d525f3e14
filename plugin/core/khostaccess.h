// SPDX-License-Identifier: MIT
#pragma once

// The module's one way to the host. A command takes the running application and its active
// document once, on the GUI thread, when it starts, and holds both with a reference for its
// whole life: the handler hands its KHostAccess to the dialog or manager and to the task, which
// keep their copies until the task has ended. Nothing else under plugin/ asks the host's
// application for anything.
//
// Threads: made, copied and dropped on the GUI thread. A task's worker only reads the copy the
// task was started with (the application and document pointers never change inside one
// KHostAccess); the process-wide application slot is read on the GUI thread alone, since the
// host may reset it there at any time.

#include "kcomptr.h"

#include <QString>

#include <cstdint>
#include <initializer_list>

class IKApplication;
class IKDocument;
class IKEditState;
class IKMainWindow;
class IKPdfApplication;
class IKPdfCancelExec;
class IKPdfDocument;
class IROStringsMap;
class IShellDialog;
class KAppContext;
class QWidget;

// One row of a command's entrance table: the context's "index" and the name usage events give it.
struct KEntranceName
{
    std::int32_t index;
    const char* name;
};

class KHostAccess
{
public:
    // Reaches nothing: no application, no document.
    KHostAccess();
    ~KHostAccess();
    KHostAccess(const KHostAccess& other);
    KHostAccess& operator=(const KHostAccess& other);
    KHostAccess(KHostAccess&& other) noexcept;
    KHostAccess& operator=(KHostAccess&& other) noexcept;

    // The running application and its active document, taken now. GUI thread.
    static KHostAccess current();
    // `app` (may be null) and its active document, taken now. GUI thread.
    static KHostAccess of(IKApplication* app);

    // Null when there was no application, or no active document when this was taken.
    IKApplication* application() const { return m_app.get(); }
    IKDocument* document() const { return m_document.get(); }

    KComPtr<IKPdfApplication> pdfApplication() const;
    KComPtr<IKPdfDocument> pdfDocument() const;

    // Asked of the application at each call (GUI thread); null when it has none.
    KComPtr<IUnknown> activeFrame() const;
    // The view object (offers IKPdfView and IKView).
    KComPtr<IUnknown> view() const;
    KComPtr<IUnknown> editSession(std::int32_t kind) const;
    KComPtr<IKEditState> editState() const;
    // The active main window's widget, the parent of the module's own windows.
    QWidget* mainWindow() const;
    // The active main window itself (it takes notifications); null when there is none.
    KComPtr<IKMainWindow> mainWindowObject() const;

    bool hasDialogManager() const;
    // Shell dialog `id` from the host's dialog manager, with its parameters (may be null) and,
    // for a progress dialog, the handler its cancel button calls (borrowed by the dialog). Null
    // when there is no dialog manager or it refuses.
    KComPtr<IShellDialog> createShellDialog(std::int32_t id, IROStringsMap* params,
                                            IKPdfCancelExec* cancelHandler = nullptr) const;
    // Creates shell dialog `id` and shows it modally; false when it could not be created.
    // `result` (may be null) gets the dialog's result code.
    bool showShellDialog(std::int32_t id, IROStringsMap* params,
                         std::int32_t* result = nullptr) const;

    // The name of the context's "index" (0 when absent) in `table`; `fallback` for a number the
    // table does not list.
    static QString entranceName(const KAppContext& context,
                                std::initializer_list<KEntranceName> table,
                                const char* fallback = "");

private:
    KComPtr<IKApplication> m_app;
    KComPtr<IKDocument> m_document;
};
