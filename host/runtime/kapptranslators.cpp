// SPDX-License-Identifier: MIT
#include "kapptranslators.h"

#include "kcachedtr.h"
#include "ksettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <dlfcn.h>

// Loads translation files into QTranslator objects, registers them with the application and files
// each under the normalized folder it was requested from, so that one folder's set can be taken
// out again. The registry owns the translators and takes each out of the application before
// deleting it. The locale is read only while installing, so setLocale leaves files already
// installed as they are. Installing or uninstalling a file also drops the kCachedTr cache, which
// would otherwise go on serving the old texts.
KAppTranslators::KAppTranslators() : m_locale(QLocale::system().name()) {}

KAppTranslators::~KAppTranslators()
{
    for (const Entry& e : qAsConst(m_entries)) {
        QCoreApplication::removeTranslator(e.translator);
        delete e.translator;
    }
}

// Entries are matched by plain string comparison, so installing and uninstalling must both spell a
// folder this way: "/opt/m/../m/" and "/opt/m" both become "/opt/m". Symbolic links are not
// resolved.
static QString normalizedDirectory(const QString& directory)
{
    return QDir::cleanPath(QDir(directory).absolutePath());
}

int KAppTranslators::installTranslation(const QString& directory, const QStringList& files)
{
    const QString dir = normalizedDirectory(directory);
    int installed = 0;
    for (const QString& file : files) {
        // "de_DE" falls back to "de", then to the folder's own (English) file.
        QString path = dir + QLatin1Char('/') + m_locale + QLatin1Char('/') + file;
        const QString language = m_locale.section(QLatin1Char('_'), 0, 0);
        if (!QFileInfo::exists(path) && !language.isEmpty())
            path = dir + QLatin1Char('/') + language + QLatin1Char('/') + file;
        if (!QFileInfo::exists(path))
            path = dir + QLatin1Char('/') + file;
        if (!QFileInfo::exists(path))
            continue;
        auto* translator = new QTranslator;
        // A file that exists but does not load is skipped and not counted; the less specific paths
        // are not tried for it.
        if (!translator->load(path)) {
            delete translator;
            continue;
        }
        // Qt asks the translator installed last first, so a later file in the list wins over an
        // earlier one for the same text.
        QCoreApplication::installTranslator(translator);
        m_entries.append({dir, QFileInfo(path).absoluteFilePath(), translator});
        ++installed;
    }
    if (installed)
        kClearCachedTr();
    return installed;
}

void KAppTranslators::uninstallTranslation(const QString& directory)
{
    const QString dir = normalizedDirectory(directory);
    bool removed = false;
    // Runs backwards so that removeAt does not shift the entries still to be looked at.
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).directory != dir)
            continue;
        QCoreApplication::removeTranslator(m_entries.at(i).translator);
        delete m_entries.at(i).translator;
        m_entries.removeAt(i);
        removed = true;
    }
    if (removed)
        kClearCachedTr();
}

QString KAppTranslators::locale() const
{
    return m_locale;
}
void KAppTranslators::setLocale(const QString& locale)
{
    m_locale = locale;
}

QStringList KAppTranslators::installedFiles() const
{
    QStringList files;
    for (const Entry& e : m_entries)
        files << e.file;
    return files;
}

QString KAppTranslators::chosenLocale(const QString& requested)
{
    if (!requested.trimmed().isEmpty())
        return requested.trimmed();
    // A setting of blanks only counts as not set, like a blank request above.
    const QString setting = KSettings().value(QStringLiteral("language")).toString().trimmed();
    return setting.isEmpty() ? QLocale::system().name() : setting;
}

QString KAppTranslators::hostTranslationDirectory()
{
    // This function lies in the host's runtime library; its folder holds translations/.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&KAppTranslators::hostTranslationDirectory), &info) ||
        !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() +
           QStringLiteral("/translations");
}

bool KAppTranslators::installHostTranslation()
{
    const QString dir = hostTranslationDirectory();
    // Lets a call after setLocale replace the previous language instead of stacking a second one
    // on it.
    uninstallTranslation(dir);
    if (installTranslation(dir, {QStringLiteral("folio.qm")}) == 0)
        return false;
    // Qt's own texts (standard buttons, file dialogs) in the same language, where the system
    // has them (Debian's qttranslations5-l10n).
    auto* qt = new QTranslator;
    if (qt->load(QLocale(m_locale), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        // Filed under the host's folder although the file lies in Qt's, so that uninstalling the
        // host's folder removes Qt's texts with it.
        m_entries.append({normalizedDirectory(dir), qt->filePath(), qt});
        kClearCachedTr();
    } else {
        // Missing Qt texts are no failure: the host's own file was installed, so the result stays
        // true.
        delete qt;
    }
    return true;
}
