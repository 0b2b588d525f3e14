// SPDX-License-Identifier: MIT
#pragma once

// The host's translator registry: translation files installed by folder, so that a module can
// install and later remove its own.

#include "runtime_global.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QTranslator;

class HOST_RUNTIME_EXPORT KAppTranslators
{
public:
    KAppTranslators();
    ~KAppTranslators();
    KAppTranslators(const KAppTranslators&) = delete;
    KAppTranslators& operator=(const KAppTranslators&) = delete;

    // Installs each file from `directory`, preferring "<directory>/<locale>/<file>" over
    // "<directory>/<file>". Returns the number of files installed.
    int installTranslation(const QString& directory, const QStringList& files);
    // Removes every translator installed from `directory`.
    void uninstallTranslation(const QString& directory);

    // The locale name used to choose a sub-folder ("de_DE", ...); the system locale by default.
    QString locale() const;
    void setLocale(const QString& locale);

    // The language to use: `requested` ("de", "zh_CN", from the command line) when given, else
    // the "language" setting, else the system locale.
    static QString chosenLocale(const QString& requested = QString());
    // The folder of the host's own translations ("<locale>/folio.qm"), beside the host's libraries.
    static QString hostTranslationDirectory();
    // Installs the host's own texts in the current locale; returns whether a file was found.
    bool installHostTranslation();

    // Absolute paths of the installed files, in install order.
    QStringList installedFiles() const;

private:
    struct Entry
    {
        QString directory;
        QString file;
        QTranslator* translator;
    };
    QList<Entry> m_entries;
    QString m_locale;
};
