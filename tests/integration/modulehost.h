// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Loads the built module by path, as the host does, and calls its entry objects by name.

#include "kappcontext.h"

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QVariantMap>

class ModuleHost
{
public:
    using EntryFunction = QObject* (*)();

    // Loads libfolioshift.so from `directory`.
    explicit ModuleHost(const QString& directory);
    ~ModuleHost();

    bool isLoaded() const { return m_entry != nullptr; }
    QString errorString() const { return m_library.errorString(); }

    QObject* createEntry() const { return m_entry ? m_entry() : nullptr; }

    // trigger(KAppObj, KAppContext) invoked by name; false when the call could not be made.
    static bool trigger(QObject* entry, const QVariantMap& params);
    static bool trigger(QObject* entry, int action, const QVariant& index = QVariant());

private:
    QLibrary m_library;
    EntryFunction m_entry = nullptr;
};
