// SPDX-License-Identifier: AGPL-3.0-or-later
#include "modulehost.h"

#include <QMetaObject>

ModuleHost::ModuleHost(const QString& directory)
    : m_library(directory + QStringLiteral("/libfolioshift.so"))
{
    // Like the app: the module's code stays mapped after unload, because the host keeps data
    // the module made (usage events with its strings) until the process ends.
    m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (m_library.load())
        m_entry = reinterpret_cast<EntryFunction>(m_library.resolve("GetAppEntryObject"));
}

ModuleHost::~ModuleHost()
{
    // Entry objects must be gone before the module's code is unloaded; tests delete theirs.
    m_library.unload();
}

bool ModuleHost::trigger(QObject* entry, const QVariantMap& params)
{
    if (!entry)
        return false;
    KAppContext context;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        context.setValue(it.key(), it.value());
    return QMetaObject::invokeMethod(entry, "trigger", Qt::DirectConnection, Q_ARG(KAppObj, KAppObj()),
                                     Q_ARG(KAppContext, context));
}

bool ModuleHost::trigger(QObject* entry, int action, const QVariant& index)
{
    QVariantMap params{{QStringLiteral("action"), action}};
    if (index.isValid())
        params.insert(QStringLiteral("index"), index);
    return trigger(entry, params);
}
