// SPDX-License-Identifier: MIT
#include "kdiagnosticpost.h"

#include "kpdfappsettings.h"

#include "kdcinfoc.h"
#include "kpluginconfig.h"
#include "ksremonitorrecord.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include <mutex>

namespace {
// Hands diagnostic records to a library that is loaded on the first post. postDiagnostic gets the
// entry point from diagnosticEntry, which takes the path from diagnosticPluginPath and remembers
// the outcome under a lock. Without an entry point the record is dropped silently.
const char kDefaultLibrary[] = "libfolio_diagnostics.so";

std::mutex g_loadLock;
bool g_loadTried = false;                 // under g_loadLock
KSREMonitorPostFunction g_post = nullptr; // under g_loadLock
void* g_library = nullptr;                // kept loaded for the process's life

KSREMonitorPostFunction diagnosticEntry()
{
    std::lock_guard<std::mutex> lock(g_loadLock);
    if (g_loadTried)
        return g_post;
    // Set before the attempt, so a failure is final too: later posts get null without another
    // dlopen, even if the setting changes.
    g_loadTried = true;
    const QString path = diagnosticPluginPath();
    if (path.isEmpty())
        return nullptr;
    g_library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (g_library)
        g_post = reinterpret_cast<KSREMonitorPostFunction>(dlsym(g_library, "SREMonitorPost"));
    return g_post;
}
} // namespace

QString diagnosticPluginPath()
{
    const QString name =
        KPdfAppSettings()
            .value(QStringLiteral("Diagnostics/library"), QString::fromLatin1(kDefaultLibrary))
            .toString();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") ||
        name == QLatin1String("."))
        return QString();
    const QString directory = KPluginConfig::pluginDirectory();
    if (directory.isEmpty())
        return QString();
    // An absolute path contains a slash; given a bare file name, dlopen would search the library
    // path.
    return QDir(QDir(directory).absolutePath()).filePath(name);
}

void postDiagnostic(const QString& module, const QString& function, const QString& message)
{
    if (KDcInfoCDetail::isFirebasePlatform())
        return;
    KSREMonitorPostFunction post = diagnosticEntry();
    if (!post)
        return;
    KSREMonitorRecord record;
    record.module = module;
    record.function = function;
    record.message = message;
    // Runs after the load lock is released, so posts from several threads can be inside the
    // library at once.
    post(&record);
}
