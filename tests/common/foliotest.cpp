#include "foliotest.h"

#include "ksettings.h"

#include <QDir>

namespace foliotest {

static QTemporaryDir& settingsDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString settingsDirectory() { return settingsDir().path(); }

QString dataFile(const QString& name) { return QStringLiteral(FOLIO_TEST_DATA_DIR "/") + name; }

QString corpusDirectory() { return QDir::cleanPath(QStringLiteral(FOLIO_CORPUS_DIR)); }

QString binDirectory() { return QStringLiteral(FOLIO_BIN_DIR); }

void prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KSettings::setStoreDirectory(settingsDirectory());
    qputenv("FOLIO_SETTINGS_DIR", settingsDirectory().toLocal8Bit());
}

} // namespace foliotest
