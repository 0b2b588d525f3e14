// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The reference host without a window: the host application the module talks to
// (KHostApplication, set as KxApplication::coreApplication()), its dialog manager, the
// IKMainWindow it sees, the module loader, the open document, the thumbnail pane's selection
// and the busy state. The editor window holds one and adds its widgets; `folio run` uses one
// alone and so makes no window.
//
// A host takes over coreApplication() when made (and with makeCurrent(), when another window's
// host had it) and gives it up when destroyed; it needs a KxApplication. GUI thread only.
// `mainWidget` (may be null) is what the module gets as the main window's widget and what its
// dialogs are parented to; the host does not own it.

#include "kcomptr.h"
#include "kpdfhostdocument.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <functional>

class KFolioEditState;
class KHostApplication;
class KMainWindowObject;
class KModuleLoader;
class KPdfHostView;
class KxDialogManager;
class QWidget;

class KFolioHost final : public QObject
{
    Q_OBJECT
public:
    explicit KFolioHost(QWidget* mainWidget = nullptr, QObject* parent = nullptr);
    ~KFolioHost() override;

    // Loads the module (KModuleLoader::defaultModulePath() when `path` is empty), dropping the
    // one loaded before. False with moduleError().
    bool loadModule(const QString& path = QString());
    bool isModuleLoaded() const;
    QString moduleError() const;
    KModuleLoader* moduleLoader() const { return m_loader; }

    // Reads `path` without installing it. Null with `error` (our own words for a password) and
    // `failure` when it cannot be opened.
    static KComPtr<KPdfHostDocument> readDocument(const QString& path, const QByteArray& password,
                                                  QString* error,
                                                  KPdfHostDocument::OpenFailure* failure);
    // Makes `document` the open one (the module's active document); the one open before is
    // closed first.
    void installDocument(KComPtr<KPdfHostDocument> document);
    // readDocument() then installDocument(); false leaves the open document as it was.
    bool openFile(const QString& path, const QByteArray& password, QString* error,
                  KPdfHostDocument::OpenFailure* failure);
    void closeDocument();
    KPdfHostDocument* document() const { return m_document.get(); }
    KPdfHostView* view() const;

    // The thumbnail pane's selection as the module reads it: zero-based, ascending.
    void selectPages(const QVector<int>& pages);
    QVector<int> selectedPages() const;
    void setCurrentPage(int page);

    // Runs a page command in the module (synchronous; a modal dialog returns when closed).
    // False with `error` when no module is loaded or the module cannot be called.
    bool triggerCommand(int command, int index, const QVariantMap& extra, QString* error);
    // Makes this host the one the module reaches (coreApplication(), the main window), as
    // another window of the process may have taken over; not while a command of any host runs.
    void makeCurrent();
    // How many module commands are running now (nested ones counted).
    int commandDepth() const { return m_commandDepth; }
    // A module's command has not returned, or the document's state answers busy.
    bool isBusy() const;

    // Full (compact, atomic, the document then belongs to `path`) or incremental over `path`.
    bool save(const QString& path, bool full, const KPdfHostDocument::SaveOptions& options,
              QString* error, KPdfHostDocument::SaveFailure* failure);

    KHostApplication* hostApplication() const { return m_app.get(); }
    KFolioEditState* editState() const { return m_editState.get(); }
    KMainWindowObject* mainWindowObject() const { return m_windowObject.get(); }
    KxDialogManager* dialogManager() const { return m_dialogs.get(); }

    // The module's usage events stay in memory only (a headless run writes nothing but its
    // output); by default they also go to usage-events.jsonl in the settings store.
    void keepUsageEventsInMemory();

private:
    void setupUsageLog();

    KComPtr<KHostApplication> m_app;
    KComPtr<KMainWindowObject> m_windowObject;
    KComPtr<KxDialogManager> m_dialogs;
    KComPtr<KFolioEditState> m_editState;
    KModuleLoader* m_loader = nullptr;
    KComPtr<KPdfHostDocument> m_document;
    QWidget* m_mainWidget = nullptr;
    int m_commandDepth = 0;
};
