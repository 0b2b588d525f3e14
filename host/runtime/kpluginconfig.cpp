// SPDX-License-Identifier: MIT
#include "kpluginconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace {
// Works out where the host's libraries and plug-ins lie. For plug-ins, a directory set in code
// wins over the environment, which wins over the default folder; the mutex guards the set
// directory.
QMutex g_lock;
QString g_directory;
} // namespace

QString KPluginConfig::libraryDirectory()
{
    // A build folder has everything beside the executable.
    const QDir bin(QCoreApplication::applicationDirPath());
    if (bin.exists(QStringLiteral("libfolioshift.so")))
        return bin.absolutePath();
    // Resolved against the executable's folder, not the working directory; cleanPath folds any
    // ".." parts.
    return QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(FOLIO_LIBDIR_FROM_BIN)));
}

QString KPluginConfig::pluginDirectory()
{
    QMutexLocker locker(&g_lock);
    // Empty counts as unset, so setting an empty directory brings the lookup back.
    if (!g_directory.isEmpty())
        return g_directory;
    const QByteArray env = qgetenv("FOLIO_PLUGIN_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return libraryDirectory() + QStringLiteral("/plugins");
}

void KPluginConfig::setPluginDirectory(const QString& directory)
{
    QMutexLocker locker(&g_lock);
    g_directory = directory;
}
