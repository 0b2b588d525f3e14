// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliohost.h"

#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "kfolioeditstate.h"
#include "khostapplication.h"
#include "khostdialogs.h"
#include "kmainwindowobject.h"
#include "kmoduleloader.h"
#include "kpdfhostview.h"
#include "ksettings.h"
#include "kthumbnailpanemodel.h"
#include "kxapplication.h"
#include "kxdialogmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

// Sets up the application object that the page module talks to, loads that module and hands it one
// open document at a time. The constructor makes the host application, dialog manager, main-window
// object and edit state, and registers them with the process-wide KxApplication and
// KCoreApplication, which several hosts may share. Opening reads the file first and swaps it in
// only when that worked, so a failed open leaves the current document in place. Commands go
// through triggerCommand(), which claims the shared registrations with makeCurrent() and counts
// itself as running, so that no host can claim them until it returns.
KFolioHost::KFolioHost(QWidget* mainWidget, QObject* parent)
    : QObject(parent), m_mainWidget(mainWidget)
{
    m_loader = new KModuleLoader(this);
    m_app = KHostApplication::create();
    if (auto* app = qobject_cast<KxApplication*>(QCoreApplication::instance()))
        app->setCoreApplication(m_app.get());
    registerHostDialogs();
    m_dialogs = KComPtr<KxDialogManager>::adopt(KxDialogManager::create());
    m_dialogs->setParentWidget(mainWidget);
    m_app->setDialogManager(m_dialogs.get());
    m_windowObject = KMainWindowObject::create(mainWidget);
    m_app->setMainWindow(m_windowObject.get());
    // The edit state gets a callback and not a document: each call finds the document open at that
    // moment, or null.
    m_editState = KFolioEditState::create([this] { return m_document.get(); });
    m_app->setEditState(m_editState.get());
    m_app->setEditSession(static_cast<IKPdfEditSession*>(m_editState.get()));
    if (auto* core = KCoreApplication::instance(); core && mainWidget)
        core->setMainWindow(mainWidget);
    setupUsageLog();
}

void KFolioHost::setupUsageLog()
{
    auto* core = KCoreApplication::instance();
    if (!core)
        return;
    const QString directory = KSettings::storeDirectory();
    if (!QDir().mkpath(directory)) {
        std::fprintf(stderr,
                     "folio: cannot create the settings folder %s; usage events are not logged\n",
                     qPrintable(QDir::toNativeSeparators(directory)));
        return;
    }
    core->getDcInfo()->setLogFile(
        QDir(directory).absoluteFilePath(QStringLiteral("usage-events.jsonl")));
}

void KFolioHost::keepUsageEventsInMemory()
{
    // The log belongs to the core application and not to this host, so the change holds for the
    // whole process. It replaces the file that setupUsageLog() set in the constructor.
    if (auto* core = KCoreApplication::instance())
        core->getDcInfo()->setLogFile(QString());
}

// Teardown order matters: the module's objects go first, then the pool threads running its
// code, then the host application, and only then is the module's code unloaded.
KFolioHost::~KFolioHost()
{
    closeDocument();
    m_loader->releaseEntry();
    // False when a thread was still running at the time-out. Both the hook and the module's code
    // are then left in place for that thread.
    const bool poolStopped = m_app->shutdownThreadPool();
    if (poolStopped)
        m_app->threadPoolData()->stopThreads = nullptr; // the hook is the module's code
    m_app->setMainWindow(nullptr);
    m_app->setDialogManager(nullptr);
    m_app->setEditState(nullptr);
    m_app->setEditSession(nullptr);
    m_editState.reset();
    if (auto* app = qobject_cast<KxApplication*>(QCoreApplication::instance())) {
        // Another host may have registered itself since; only our own registration is taken back.
        if (KxApplication::coreApplication() == static_cast<IKApplication*>(m_app.get()))
            app->setCoreApplication(nullptr);
    }
    if (auto* core = KCoreApplication::instance()) {
        if (m_mainWidget && core->mainWindow() == m_mainWidget)
            core->setMainWindow(nullptr);
    }
    m_app.reset();
    m_dialogs.reset();
    m_windowObject.reset();
    // A page operation still running past the time-out keeps its thread in the module's code:
    // then the module stays mapped.
    if (poolStopped)
        m_loader->unload();
    else
        std::fputs("folio: a page operation did not stop; the module stays loaded\n", stderr);
}

bool KFolioHost::loadModule(const QString& path)
{
    return m_loader->load(path);
}

bool KFolioHost::isModuleLoaded() const
{
    return m_loader->isLoaded();
}

QString KFolioHost::moduleError() const
{
    return m_loader->errorString();
}

KComPtr<KPdfHostDocument> KFolioHost::readDocument(const QString& path, const QByteArray& password,
                                                   QString* error,
                                                   KPdfHostDocument::OpenFailure* failure)
{
    // fileName() is empty for a path that ends in a slash, such as "/tmp/"; the messages then show
    // the whole path.
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    *failure = KPdfHostDocument::OpenFailure::None;
    error->clear();
    KComPtr<KPdfHostDocument> document = KPdfHostDocument::open(path, password, error, failure);
    if (document)
        return document;
    // Our own words for a password: MuPDF's say nothing about what to do.
    if (*failure == KPdfHostDocument::OpenFailure::NeedsPassword)
        *error = tr("cannot open %1: the file needs a password").arg(name);
    else if (*failure == KPdfHostDocument::OpenFailure::WrongPassword)
        *error = tr("cannot open %1: the password is wrong").arg(name);
    else if (error->isEmpty())
        *error = tr("cannot open %1").arg(QDir::toNativeSeparators(path));
    return document;
}

void KFolioHost::installDocument(KComPtr<KPdfHostDocument> document)
{
    // The new document is held by the parameter while the old one closes. A null document
    // therefore just closes what is open.
    closeDocument();
    m_document = std::move(document);
    if (!m_document)
        return;
    KPdfHostView* view = m_document->view();
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(view), m_document->frame());
    view->thumbnailPane()->setShown(true);
}

bool KFolioHost::openFile(const QString& path, const QByteArray& password, QString* error,
                          KPdfHostDocument::OpenFailure* failure)
{
    KComPtr<KPdfHostDocument> document = readDocument(path, password, error, failure);
    if (!document)
        return false;
    installDocument(std::move(document));
    return true;
}

void KFolioHost::closeDocument()
{
    if (!m_document)
        return;
    // The application lets go before the reference is dropped, so the module cannot reach a
    // document on its way out. The prompt handler is cleared because another holder may keep the
    // document alive longer than the window the handler calls into.
    m_app->setDocument(nullptr, nullptr, nullptr);
    m_document->setSavePromptHandler(nullptr);
    m_document.reset();
}

KPdfHostView* KFolioHost::view() const
{
    return m_document ? m_document->view() : nullptr;
}

void KFolioHost::selectPages(const QVector<int>& pages)
{
    if (KPdfHostView* v = view())
        v->thumbnailPane()->setSelection(pages);
}

QVector<int> KFolioHost::selectedPages() const
{
    KPdfHostView* v = view();
    return v ? v->thumbnailPane()->selection() : QVector<int>();
}

void KFolioHost::setCurrentPage(int page)
{
    if (KPdfHostView* v = view(); v && page >= 0 && page < m_document->pageCount())
        v->setCurrentPage(page);
}

namespace {
// Module commands running in every host of the process: the module keeps the host it started on.
int g_runningCommands = 0;
} // namespace

void KFolioHost::makeCurrent()
{
    // A window activated while a command's dialog is up also gets here. Its takeover is skipped,
    // and is made good when that window starts a command of its own.
    if (g_runningCommands > 0)
        return;
    if (auto* app = qobject_cast<KxApplication*>(QCoreApplication::instance());
        app && KxApplication::coreApplication() != static_cast<IKApplication*>(m_app.get()))
        app->setCoreApplication(m_app.get());
    if (auto* core = KCoreApplication::instance(); core && m_mainWidget)
        core->setMainWindow(m_mainWidget);
}

bool KFolioHost::triggerCommand(int command, int index, const QVariantMap& extra, QString* error)
{
    if (!m_loader->isLoaded()) {
        const QString reason =
            m_loader->errorString().isEmpty() ? tr("no module loaded") : m_loader->errorString();
        *error = tr("Page commands are not available: %1").arg(reason);
        return false;
    }
    // The module's command returns when its dialogs close and its work has ended.
    makeCurrent();
    // The member marks this host as busy; the global one blocks makeCurrent() in all hosts. They
    // are counts and not flags: a command started inside another takes them to 2 and back to 1,
    // which still reads as running.
    ++m_commandDepth;
    ++g_runningCommands;
    const bool triggered = m_loader->trigger(command, index, extra);
    --g_runningCommands;
    --m_commandDepth;
    if (!triggered) {
        *error = m_loader->errorString();
        return false;
    }
    return true;
}

bool KFolioHost::isBusy() const
{
    return m_commandDepth > 0 || (m_document && m_document->GetState() == KDocStateBusy);
}

bool KFolioHost::save(const QString& path, bool full, const KPdfHostDocument::SaveOptions& options,
                      QString* error, KPdfHostDocument::SaveFailure* failure)
{
    // Without a document this returns false and leaves `error` and `failure` as they were.
    if (!m_document)
        return false;
    if (full)
        return m_document->saveAs(path, true, options, error, failure);
    // Compared as absolute paths, so "x.pdf" with /docs as the working folder matches a document
    // opened as /docs/x.pdf and is saved in place. A different path gets the incremental save to
    // another file.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(m_document->filePath()).absoluteFilePath())
        return m_document->save(options, error, failure);
    return m_document->saveIncrementalAs(path, options, error, failure);
}
