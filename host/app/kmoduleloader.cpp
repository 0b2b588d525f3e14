// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kmoduleloader.h"

#include "kappcontext.h"
#include "kpluginconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

KModuleLoader::KModuleLoader(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<KAppObj>("KAppObj");
    qRegisterMetaType<KAppContext>("KAppContext");
}

KModuleLoader::~KModuleLoader()
{
    unload();
}

QString KModuleLoader::defaultModulePath()
{
    const QString env = qEnvironmentVariable("FOLIO_MODULE_PATH");
    if (!env.isEmpty())
        return QFileInfo(env).absoluteFilePath();
    return QDir(KPluginConfig::libraryDirectory())
        .absoluteFilePath(QStringLiteral("libfolioshift.so"));
}

bool KModuleLoader::load(const QString& path)
{
    unload();
    m_path = path.isEmpty() ? defaultModulePath() : QFileInfo(path).absoluteFilePath();
    m_error.clear();

    if (!QFileInfo::exists(m_path)) {
        m_error = tr("page commands module not found: %1").arg(m_path);
        return false;
    }
    // An absolute path, so the library search path is never consulted. Missing symbols fail
    // here rather than in the middle of a command. The code stays mapped after unload(): what
    // the module handed the host (strings of usage events and texts, translators, dialog
    // creators) can point into its memory and outlive the entry object.
    m_library.setFileName(m_path);
    m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (!m_library.load()) {
        m_error = tr("cannot load the page commands module: %1").arg(m_library.errorString());
        return false;
    }
    auto entry = reinterpret_cast<EntryFunction>(m_library.resolve("GetAppEntryObject"));
    if (!entry) {
        m_error = tr("the page commands module %1 has no entry point GetAppEntryObject")
                      .arg(QFileInfo(m_path).fileName());
        m_library.unload();
        return false;
    }
    m_entry = entry();
    if (!m_entry) {
        m_error = tr("the page commands module gave no entry object");
        m_library.unload();
        return false;
    }
    return true;
}

bool KModuleLoader::trigger(int action, int index, const QVariantMap& extra)
{
    if (!m_entry)
        return false;
    KAppContext context;
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        context.setValue(it.key(), it.value());
    context.setValue(QStringLiteral("action"), action);
    context.setValue(QStringLiteral("index"), index);
    const bool called = QMetaObject::invokeMethod(
        m_entry, "trigger", Qt::DirectConnection,
        Q_ARG(KAppObj, KAppObj(QCoreApplication::instance())), Q_ARG(KAppContext, context));
    if (!called) {
        m_error = tr("the page commands module's entry object has no trigger method");
        return false;
    }
    emit triggered(action, index);
    return true;
}

void KModuleLoader::releaseEntry()
{
    delete m_entry;
    m_entry = nullptr;
}

void KModuleLoader::unload()
{
    releaseEntry();
    if (m_library.isLoaded())
        m_library.unload();
}
