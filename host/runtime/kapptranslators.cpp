#include "kapptranslators.h"

#include "kcachedtr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

KAppTranslators::KAppTranslators() : m_locale(QLocale::system().name()) {}

KAppTranslators::~KAppTranslators()
{
    for (const Entry& e : qAsConst(m_entries)) {
        QCoreApplication::removeTranslator(e.translator);
        delete e.translator;
    }
}

static QString normalizedDirectory(const QString& directory)
{
    return QDir::cleanPath(QDir(directory).absolutePath());
}

int KAppTranslators::installTranslation(const QString& directory, const QStringList& files)
{
    const QString dir = normalizedDirectory(directory);
    int installed = 0;
    for (const QString& file : files) {
        QString path = dir + QLatin1Char('/') + m_locale + QLatin1Char('/') + file;
        if (!QFileInfo::exists(path))
            path = dir + QLatin1Char('/') + file;
        if (!QFileInfo::exists(path))
            continue;
        auto* translator = new QTranslator;
        if (!translator->load(path)) {
            delete translator;
            continue;
        }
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

QString KAppTranslators::locale() const { return m_locale; }
void KAppTranslators::setLocale(const QString& locale) { m_locale = locale; }

QStringList KAppTranslators::installedFiles() const
{
    QStringList files;
    for (const Entry& e : m_entries)
        files << e.file;
    return files;
}
