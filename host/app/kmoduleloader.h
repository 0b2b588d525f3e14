// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Loads the page-commands module the way the real host does: by absolute path with QLibrary,
// then GetAppEntryObject for the one entry object, whose trigger method is invoked by name.
//
// Ownership: the loader owns the entry object and deletes it before the library is unloaded
// (releaseEntry(), then unload(); the destructor does both). Anything that still runs the
// module's code (the page-operation pool) must be stopped in between. Unloading releases the
// library but leaves its code mapped until the process ends, since data the module handed the
// host (string literals in usage events, say) may live longer. GUI thread only.

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QVariantMap>

class KModuleLoader final : public QObject
{
    Q_OBJECT
public:
    using EntryFunction = QObject* (*)();

    explicit KModuleLoader(QObject* parent = nullptr);
    ~KModuleLoader() override;

    // $FOLIO_MODULE_PATH when set, else libfolioshift.so beside the executable; absolute.
    static QString defaultModulePath();

    // Loads the module at `path` (defaultModulePath() when empty) and creates its entry object.
    // False, with errorString(), when the file cannot be loaded, lacks the entry point or the
    // entry point gives no object. Loading again first drops what was loaded before.
    bool load(const QString& path = QString());
    bool isLoaded() const { return m_entry != nullptr; }
    QString modulePath() const { return m_path; }
    QString errorString() const { return m_error; }

    // Borrowed; null when not loaded.
    QObject* entryObject() const { return m_entry; }

    // Calls trigger(KAppObj(qApp), KAppContext) on the entry object with "action", "index" and
    // `extra` in the context's map. Synchronous: a command with a modal dialog returns when the
    // dialog has closed. False when no module is loaded or the call could not be made.
    bool trigger(int action, int index, const QVariantMap& extra = QVariantMap());

    // Deletes the entry object; the library stays loaded.
    void releaseEntry();
    // Deletes the entry object if still there and releases the library.
    void unload();

signals:
    // After every trigger call that reached the module (action, index).
    void triggered(int action, int index);

private:
    QLibrary m_library;
    QString m_path;
    QString m_error;
    QObject* m_entry = nullptr; // owned, no Qt parent: the host deletes it
};
