// SPDX-License-Identifier: AGPL-3.0-or-later
#include "core/kdiagnosticpost.h"
#include "core/kpdfappsettings.h"

#include "foliotest.h"
#include "kdcinfoc.h"
#include "kpluginconfig.h"
#include "ksettings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// Checks which plug-in path the Diagnostics/library setting leads to, and what posted diagnostics
// leave in diagnostics.jsonl in the store folder. The path test runs once per table row and
// compares diagnosticPluginPath() with a path built from the plug-in folder. The two posting tests
// go through the real postDiagnostic(): one expects no log on the mobile platform, the next
// expects two records and reads back the first. Setting, platform flag and log outlive a single
// test, so cleanup() puts them back after every row.
class tst_DiagnosticPost : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void takesOnlyANameInsideThePluginFolder_data();
    void takesOnlyANameInsideThePluginFolder();
    // In this order: the library is loaded once per process.
    void dropsOnTheMobilePlatform();
    void postsTheRecordToThePlugin();

private:
    static QString logFile()
    {
        return QDir(KSettings::storeDirectory()).filePath(QStringLiteral("diagnostics.jsonl"));
    }
};

void tst_DiagnosticPost::cleanup()
{
    // The value is seen through later KPdfAppSettings objects too, so a name such as libother.so
    // would otherwise carry over to the next row and to the posting tests.
    KPdfAppSettings().remove(QStringLiteral("Diagnostics/library"));
    KDcInfoCDetail::setFirebasePlatform(false);
    QFile::remove(logFile());
}

void tst_DiagnosticPost::takesOnlyANameInsideThePluginFolder_data()
{
    QTest::addColumn<QVariant>("setting"); // invalid: unset
    QTest::addColumn<QString>("path");     // relative to the plug-in folder; empty: refused
    QTest::addRow("unset") << QVariant() << "libfolio_diagnostics.so";
    QTest::addRow("other name") << QVariant("libother.so") << "libother.so";
    QTest::addRow("parent folder") << QVariant("../libfolio_diagnostics.so") << "";
    QTest::addRow("sub-folder") << QVariant("sub/libx.so") << "";
    QTest::addRow("absolute") << QVariant("/tmp/libx.so") << "";
    QTest::addRow("empty") << QVariant("") << "";
    QTest::addRow("dot-dot") << QVariant("..") << "";
}

void tst_DiagnosticPost::takesOnlyANameInsideThePluginFolder()
{
    QFETCH(QVariant, setting);
    QFETCH(QString, path);
    if (setting.isValid())
        KPdfAppSettings().setValue(QStringLiteral("Diagnostics/library"), setting);
    // A refused setting yields an empty string, not the default library. For an accepted name,
    // filePath() only joins folder and name and does not look at the disk.
    const QString expected =
        path.isEmpty() ? QString()
                       : QDir(QDir(KPluginConfig::pluginDirectory()).absolutePath()).filePath(path);
    QCOMPARE(diagnosticPluginPath(), expected);
    // Only the default library has to be present. The libother.so row compares the path alone, so
    // a name is accepted without a file behind it.
    if (!setting.isValid())
        QVERIFY(QFile::exists(diagnosticPluginPath()));
}

void tst_DiagnosticPost::dropsOnTheMobilePlatform()
{
    KDcInfoCDetail::setFirebasePlatform(true);
    postDiagnostic(QStringLiteral("pdfpagedelete"), QStringLiteral("onConfirm"),
                   QStringLiteral("dropped"));
    QVERIFY(!QFile::exists(logFile()));
}

void tst_DiagnosticPost::postsTheRecordToThePlugin()
{
    postDiagnostic(QStringLiteral("pdfpagedelete"), QStringLiteral("doDeletePages"),
                   QStringLiteral("doc is  null"));
    postDiagnostic(QStringLiteral("pdfpagedelete"), QStringLiteral("onConfirm"),
                   QStringLiteral("second"));
    QFile file(logFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3); // two records and the end
    const QJsonObject first = QJsonDocument::fromJson(lines.at(0)).object();
    QCOMPARE(first.value("module").toString(), QStringLiteral("pdfpagedelete"));
    QCOMPARE(first.value("function").toString(), QStringLiteral("doDeletePages"));
    QCOMPARE(first.value("message").toString(), QStringLiteral("doc is  null"));
    QCOMPARE(first.value("values").toString(), QStringLiteral("0,4,3"));
}

FOLIO_TEST_MAIN(tst_DiagnosticPost)
#include "tst_diagnosticpost.moc"
