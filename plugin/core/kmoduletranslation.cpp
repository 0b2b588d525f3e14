// SPDX-License-Identifier: MIT
#include "kmoduletranslation.h"

#include "kapptranslators.h"
#include "kcoreapplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

QString moduleTranslationDirectory()
{
    // The address of this function lies in the module, so dladdr names the module's file
    // (or the executable, when the module's objects are linked into a test).
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&moduleTranslationDirectory), &info) || !info.dli_fname)
        return QString();
    const QString folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir::cleanPath(folder) + QStringLiteral("/mui/");
}

static KAppTranslators* hostTranslators()
{
    if (!QCoreApplication::instance())
        return nullptr;
    KCoreApplication* app = KCoreApplication::instance();
    return app ? app->translator() : nullptr;
}

void installModuleTranslation(const QString& /*name*/, const QString& file)
{
    if (KAppTranslators* translators = hostTranslators())
        translators->installTranslation(moduleTranslationDirectory(), QStringList{file});
}

void uninstallModuleTranslation(const QString& /*name*/)
{
    if (KAppTranslators* translators = hostTranslators())
        translators->uninstallTranslation(moduleTranslationDirectory());
}
