// SPDX-License-Identifier: MIT
#include "khostaccess.h"

#include "ikapplication.h"
#include "ikdocument.h"
#include "ishelldialog.h"
#include "kappcontext.h"
#include "kxapplication.h"

// Holds the application and the document that was active when the object was made, and reaches the
// host through them. current() passes the process-wide application to of(), which fills both
// pointers. The document stays fixed afterwards, while frame, view, session, state and window are
// asked of the application at each call. showShellDialog builds on createShellDialog, and failed
// calls answer null or false.
KHostAccess::KHostAccess() = default;
KHostAccess::~KHostAccess() = default;
KHostAccess::KHostAccess(const KHostAccess& other) = default;
KHostAccess& KHostAccess::operator=(const KHostAccess& other) = default;
KHostAccess::KHostAccess(KHostAccess&& other) noexcept = default;
KHostAccess& KHostAccess::operator=(KHostAccess&& other) noexcept = default;

KHostAccess KHostAccess::current()
{
    return of(KxApplication::coreApplication());
}

KHostAccess KHostAccess::of(IKApplication* app)
{
    KHostAccess host;
    if (!app)
        return host;
    host.m_app = KComPtr<IKApplication>(app);
    // A failed call leaves the application usable without a document; the reset drops whatever the
    // call may have put into the pointer.
    if (kFailed(app->GetActiveDocument(host.m_document.put())))
        host.m_document.reset();
    return host;
}

KComPtr<IKPdfApplication> KHostAccess::pdfApplication() const
{
    return m_app.query<IKPdfApplication>();
}

KComPtr<IKPdfDocument> KHostAccess::pdfDocument() const
{
    return m_document.query<IKPdfDocument>();
}

KComPtr<IUnknown> KHostAccess::activeFrame() const
{
    KComPtr<IUnknown> frame;
    if (m_app && kFailed(m_app->GetActiveFrame(frame.put())))
        frame.reset();
    return frame;
}

KComPtr<IUnknown> KHostAccess::view() const
{
    KComPtr<IUnknown> view;
    if (m_app && kFailed(m_app->GetView(view.put())))
        view.reset();
    return view;
}

KComPtr<IUnknown> KHostAccess::editSession(std::int32_t kind) const
{
    KComPtr<IUnknown> session;
    if (m_app && kFailed(m_app->GetEditSession(kind, session.put())))
        session.reset();
    return session;
}

KComPtr<IKEditState> KHostAccess::editState() const
{
    KComPtr<IKEditState> state;
    if (m_app && kFailed(m_app->GetEditState(state.put())))
        state.reset();
    return state;
}

QWidget* KHostAccess::mainWindow() const
{
    // The window reference ends with this function, so the returned widget is a plain pointer that
    // keeps nothing alive.
    KComPtr<IKMainWindow> window;
    if (m_app && kSucceeded(m_app->GetActiveMainWindow(window.put())) && window)
        return window->Widget();
    return nullptr;
}

KComPtr<IKMainWindow> KHostAccess::mainWindowObject() const
{
    KComPtr<IKMainWindow> window;
    if (m_app && kFailed(m_app->GetActiveMainWindow(window.put())))
        window.reset();
    return window;
}

bool KHostAccess::hasDialogManager() const
{
    KComPtr<IKDialogManager> manager;
    // Success alone is not enough: the host may answer it with a null manager, which
    // createShellDialog refuses in the same way.
    return m_app && kSucceeded(m_app->GetDialogManager(manager.put())) && manager;
}

KComPtr<IShellDialog> KHostAccess::createShellDialog(std::int32_t id, IROStringsMap* params,
                                                     IKPdfCancelExec* cancelHandler) const
{
    KComPtr<IShellDialog> dialog;
    KComPtr<IKDialogManager> manager;
    if (!m_app || kFailed(m_app->GetDialogManager(manager.put())) || !manager)
        return dialog;
    if (kFailed(manager->CreateShellDialog(id, params, 0, 0, cancelHandler, dialog.put())))
        dialog.reset();
    return dialog;
}

bool KHostAccess::showShellDialog(std::int32_t id, IROStringsMap* params,
                                  std::int32_t* result) const
{
    // This local reference keeps the dialog alive through its modal loop and is released on
    // return.
    KComPtr<IShellDialog> dialog = createShellDialog(id, params);
    if (!dialog)
        return false;
    // Starts at 0, so a ShowModal that fails without writing a code reports 0, and the function
    // still answers true because the dialog was created. When creation fails, the caller's result
    // is left untouched.
    std::int32_t r = 0;
    dialog->ShowModal(&r);
    if (result)
        *result = r;
    return true;
}

QString KHostAccess::entranceName(const KAppContext& context,
                                  std::initializer_list<KEntranceName> table, const char* fallback)
{
    // A missing or non-numeric index becomes 0 and so matches a row numbered 0. With rows 0 and 2,
    // index 2 gives the second name and index 5 the fallback; of two rows with the same number,
    // the first wins.
    const std::int32_t index = context.value(QStringLiteral("index")).toInt();
    for (const KEntranceName& row : table)
        if (row.index == index)
            return QString::fromLatin1(row.name);
    return fallback && *fallback ? QString::fromLatin1(fallback) : QString();
}
