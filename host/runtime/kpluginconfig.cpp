#include "kpluginconfig.h"

#include <QCoreApplication>
#include <QMutex>

namespace {
QMutex g_lock;
QString g_directory;
} // namespace

QString KPluginConfig::pluginDirectory()
{
    QMutexLocker locker(&g_lock);
    if (!g_directory.isEmpty())
        return g_directory;
    const QByteArray env = qgetenv("FOLIO_PLUGIN_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
}

void KPluginConfig::setPluginDirectory(const QString& directory)
{
    QMutexLocker locker(&g_lock);
    g_directory = directory;
}
