// SPDX-License-Identifier: MIT
#include "ksettings.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace {
// Chooses the folder of the settings store, set directory first, then environment, then the user's
// configuration folder, and opens the INI file there.
QMutex g_lock;
QString g_directory;
} // namespace

// The path is fixed at construction, so setStoreDirectory() affects only objects built after it.
KSettings::KSettings() : QSettings(storeFile(), QSettings::IniFormat) {}

QString KSettings::storeDirectory()
{
    QMutexLocker locker(&g_lock);
    if (!g_directory.isEmpty())
        return g_directory;
    const QByteArray env = qgetenv("FOLIO_SETTINGS_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/folioshift");
}

void KSettings::setStoreDirectory(const QString& directory)
{
    QMutexLocker locker(&g_lock);
    g_directory = directory;
}

QString KSettings::storeFile() { return storeDirectory() + QStringLiteral("/folio.ini"); }
