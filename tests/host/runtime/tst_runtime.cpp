// SPDX-License-Identifier: AGPL-3.0-or-later
#include "foliotest.h"
#include "kapptranslators.h"
#include "kcachedtr.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "kfeatureconfig.h"
#include "khostapplication.h"
#include "ksettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// Exercises the host runtime's services through their public calls: translators, cached lookups,
// feature settings, usage events, stored settings and the command host. The first four tests work
// on state that outlives a single function, reached through the application instance or static
// functions. The translation tests therefore uninstall what they installed, the feature test
// clears what it loaded, and the usage test empties the event list before it counts. Results are
// read back through the same services, and for the usage log also from the file on disk.
class tst_Runtime : public QObject
{
    Q_OBJECT
private slots:
    void translatorPrefersTheLocaleFolder_data();
    void translatorPrefersTheLocaleFolder();
    void cachedTrFollowsInstalledTranslations();
    void featureConfigurationFromFile();
    void usageEventsAreKeptAndLogged();
    void settingsLiveInTheTestFolder();
    void commandHostSettingsPersist();
};

void tst_Runtime::translatorPrefersTheLocaleFolder_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // The two expected texts differ from each other and from the source text "hello", so a wrong
    // folder and a missing translation both show up as a failure.
    QTest::addRow("locale folder") << "de_DE" << "hallo";
    QTest::addRow("fallback") << "fr_FR" << "hello (any locale)";
}

void tst_Runtime::translatorPrefersTheLocaleFolder()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    KAppTranslators* translators = KCoreApplication::instance()->translator();
    translators->setLocale(locale);
    // Two names are asked for and 1 is expected: a file that can't be loaded is left out of the
    // count and doesn't stop the other one.
    QCOMPARE(translators->installTranslation(QStringLiteral(RUNTIME_TEST_MUI), {"runtimetest.qm", "missing.qm"}), 1);
    QCOMPARE(QCoreApplication::translate("RuntimeTest", "hello"), expected);
    translators->uninstallTranslation(QStringLiteral(RUNTIME_TEST_MUI "/")); // same folder, other spelling
    // Qt returns the source text when no installed translator knows it, so "hello" here means the
    // translation is really gone.
    QCOMPARE(QCoreApplication::translate("RuntimeTest", "hello"), QStringLiteral("hello"));
    QVERIFY(translators->installedFiles().isEmpty());
}

void tst_Runtime::cachedTrFollowsInstalledTranslations()
{
    KAppTranslators* translators = KCoreApplication::instance()->translator();
    // Looked up before anything is installed, so that a cached source text would be caught when
    // the same call must give "gemeinsam" after the install.
    QCOMPARE(kCachedTr("pdf_pdfcore", "shared text", "_No_Such_Id", -1), QStringLiteral("shared text"));
    translators->setLocale(QStringLiteral("de_DE"));
    translators->installTranslation(QStringLiteral(RUNTIME_TEST_MUI), {"runtimetest.qm"});
    QCOMPARE(kCachedTr("pdf_pdfcore", "shared text", "_No_Such_Id", -1), QStringLiteral("gemeinsam"));
    // The same source text under another context stays untranslated, so a cache keyed on the text
    // alone would fail here.
    QCOMPARE(kCachedTr("other_context", "shared text"), QStringLiteral("shared text"));
    translators->uninstallTranslation(QStringLiteral(RUNTIME_TEST_MUI));
    QCOMPARE(kCachedTr("pdf_pdfcore", "shared text", "_No_Such_Id", -1), QStringLiteral("shared text"));
}

void tst_Runtime::featureConfigurationFromFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("features.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Keys under [Features] are read with support(), those of other sections with boolValue() and
    // the section name.
    f.write("[PdfDeletePage]\nadjustLayout=true\nfitHdpi=false\n[Features]\nPDFPostFileId=true\nPDFCustomProductName=false\n");
    // Closing flushes QFile's buffer; without it load() could read an empty or partial file.
    f.close();
    QVERIFY(KFeatureConfig::load(path));
    QVERIFY(KFeatureConfig::boolValue("PdfDeletePage", "adjustLayout"));
    QVERIFY(!KFeatureConfig::boolValue("PdfDeletePage", "fitHdpi"));
    // A missing key reads as false, just like fitHdpi, which is set to false. To tell the two
    // apart, use value() and isValid().
    QVERIFY(!KFeatureConfig::boolValue("PdfDeletePage", "missing"));
    QVERIFY(!KFeatureConfig::value("Nope", "nope").isValid());
    QVERIFY(KFeatureConfig::support("PDFPostFileId"));
    QVERIFY(!KFeatureConfig::support("PDFCustomProductName"));
    QVERIFY(!KFeatureConfig::load(dir.filePath(QStringLiteral("absent.ini"))));
    KFeatureConfig::clear();
    QVERIFY(!KFeatureConfig::support("PDFPostFileId"));
}

void tst_Runtime::usageEventsAreKeptAndLogged()
{
    KDcInfoC* dc = KCoreApplication::instance()->getDcInfo();
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("usage-events.jsonl"));
    // The counter below expects exactly 2 events, so those posted earlier in the process must go
    // first.
    dc->clear();
    dc->setLogFile(log);
    dc->postGeneralEvent("pdf_func_source", {{"source", "page_tab"}}, 0, 0, 1.0, true);
    dc->postGeneralEvent("pdf_dialog_pop", {{"dialogname", "panel"}}, 0, 0, 1.0, true);
    // The log is detached before the file is read and before the temporary folder is deleted. The
    // events held in memory must still be there afterwards.
    dc->setLogFile(QString());
    QCOMPARE(dc->events().size(), 2);
    QCOMPARE(dc->events("pdf_dialog_pop").value(0).fields.value("dialogname"), QStringLiteral("panel"));

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the empty rest
    // Each line is a JSON document of its own, so the text has to be split before parsing.
    const QJsonObject first = QJsonDocument::fromJson(lines.at(0)).object();
    QCOMPARE(first.value("event").toString(), QStringLiteral("pdf_func_source"));
    QCOMPARE(first.value("fields").toObject().value("source").toString(), QStringLiteral("page_tab"));
}

void tst_Runtime::settingsLiveInTheTestFolder()
{
    // Checked first, because a failed QCOMPARE leaves the function before anything is written to a
    // store outside the test folder.
    QCOMPARE(KSettings::storeDirectory(), foliotest::settingsDirectory());
    {
        // The inner scope destroys this object before the next one is made, so 42 has to come back
        // from the store and not from the writer itself.
        KSettings s;
        s.setValue("probe/value", 42);
    }
    KSettings again;
    QCOMPARE(again.value("probe/value").toInt(), 42);
    QVERIFY(again.fileName().startsWith(foliotest::settingsDirectory()));
}

void tst_Runtime::commandHostSettingsPersist()
{
    KComPtr<KHostApplication> app = KHostApplication::create();
    KComPtr<IKPdfCommandHost> host;
    QVERIFY(kSucceeded(app->QueryService(kiidOf<IKPdfCommandHost>(), host.putVoid())));
    QString value;
    // S_FALSE is a success code in COM, so kSucceeded() couldn't tell an unset value from a stored
    // one; the exact code is compared. The key must not have been stored before this point.
    QCOMPARE(host->GetSetting(KSettingInsertNewPageCustomSize, &value), S_FALSE);
    QVERIFY(value.isEmpty());
    QCOMPARE(host->SetSetting(KSettingInsertNewPageCustomSize, QStringLiteral("300;400")), S_OK);
    QCOMPARE(host->GetSetting(KSettingInsertNewPageCustomSize, &value), S_OK);
    QCOMPARE(value, QStringLiteral("300;400"));
    // Kept last because it writes to the slot of host again, so no call through host may follow.
    QVERIFY(kFailed(app->QueryService(kiidOf<IKPdfApplication>(), host.putVoid())));
}

FOLIO_TEST_MAIN(tst_Runtime)
#include "tst_runtime.moc"
