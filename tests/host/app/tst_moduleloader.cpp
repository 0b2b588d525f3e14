// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kmoduleloader.h"

#include "foliotest.h"
#include "kpageactions.h"

#include <QPointer>
#include <QSignalSpy>

// Loading a page-commands module by path and calling its entry object by name.
class tst_ModuleLoader : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void findsTheModuleBesideTheExecutable();
    void environmentOverridesThePath();
    void loadsAModuleAndKeepsItsEntryObject();
    // Qt Test pairs a slot ending in _data with the slot of the same name without the suffix and
    // runs the latter once per row, so the two must be renamed together.
    void triggerPassesActionIndexAndExtras_data();
    void triggerPassesActionIndexAndExtras();
    void actionAndIndexCannotBeOverridden();
    void passesTheApplicationObject();
    void deletesTheEntryObjectBeforeUnloading();
    void refusesModules_data();
    void refusesModules();
    void triggerWithoutAModuleFails();
    void realModuleLoadsOrFailsGracefully();

private:
    // Results come back as dynamic properties on the application object, so they can still be read
    // after a loader is gone. An unset property gives an empty map here and 0 in the two counters
    // below.
    static QVariantMap lastContext() { return qApp->property("fakeModuleContext").toMap(); }
    static int calls() { return qApp->property("fakeModuleCalls").toInt(); }
    // Entry objects alive at the moment: one more after a load, back to the earlier value once the
    // loader has deleted its object.
    static int live() { return qApp->property("fakeModuleLive").toInt(); }
};

void tst_ModuleLoader::init()
{
    // Qt Test calls init() before each test function and each data row, so a path set in the shell
    // or left by a failed test can't change defaultModulePath().
    qunsetenv("FOLIO_MODULE_PATH");
}

void tst_ModuleLoader::findsTheModuleBesideTheExecutable()
{
    QCOMPARE(KModuleLoader::defaultModulePath(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/libfolioshift.so"));
}

void tst_ModuleLoader::environmentOverridesThePath()
{
    qputenv("FOLIO_MODULE_PATH", FOLIO_FAKE_MODULE);
    QCOMPARE(KModuleLoader::defaultModulePath(), QStringLiteral(FOLIO_FAKE_MODULE));
    KModuleLoader loader;
    // Called without a path, load() has to pick up the variable set above; modulePath() then shows
    // which file it took.
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    QCOMPARE(loader.modulePath(), QStringLiteral(FOLIO_FAKE_MODULE));
    // A failed check returns from the function before this line; init() then clears the variable
    // for the next test.
    qunsetenv("FOLIO_MODULE_PATH");
}

void tst_ModuleLoader::loadsAModuleAndKeepsItsEntryObject()
{
    KModuleLoader loader;
    QVERIFY(!loader.isLoaded());
    QVERIFY(!loader.entryObject());
    QVERIFY2(loader.load(QStringLiteral(FOLIO_FAKE_MODULE)), qPrintable(loader.errorString()));
    QVERIFY(loader.isLoaded());
    QVERIFY(loader.errorString().isEmpty());
    QVERIFY(loader.entryObject());
    QVERIFY(!loader.entryObject()->parent()); // the host owns it, not Qt
    // The signature must be in Qt's normalized form, without spaces. Index 0 is valid and -1 means
    // not found, hence the >= 0.
    QVERIFY(loader.entryObject()->metaObject()->indexOfMethod("trigger(KAppObj,KAppContext)") >= 0);
}

void tst_ModuleLoader::triggerPassesActionIndexAndExtras_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariantMap>("extra");
    // The enum values are cast because the columns are declared as int and Qt Test checks the type
    // of each streamed value.
    QTest::addRow("merge from the page tab")
        << int(KActionMergePages) << int(KMergeFromPageTab) << QVariantMap();
    QTest::addRow("delete from the shortcut")
        << int(KActionDeletePages) << int(KDeleteFromShortcut) << QVariantMap();
    QTest::addRow("blank pages with data")
        << int(KActionDeleteBlankPages) << int(KDeleteBlankFromPageTabMenu)
        << QVariantMap{{QStringLiteral("emptyPageData"), QStringLiteral("1,2")}};
    // Numbers without a known meaning must still reach the module: trigger() is expected to return
    // true and pass 0 and 0 on.
    QTest::addRow("unknown action") << 0 << 0 << QVariantMap();
}

void tst_ModuleLoader::triggerPassesActionIndexAndExtras()
{
    QFETCH(int, action);
    QFETCH(int, index);
    QFETCH(QVariantMap, extra);
    KModuleLoader loader;
    QVERIFY(loader.load(QStringLiteral(FOLIO_FAKE_MODULE)));
    QSignalSpy triggered(&loader, &KModuleLoader::triggered);
    // The counter lives on the application object and carries over between rows, so the test
    // checks the difference, not a fixed number.
    const int before = calls();
    QVERIFY(loader.trigger(action, index, extra));
    QCOMPARE(calls(), before + 1);
    // The maps are compared whole, so a key too many fails as well. The blank pages row expects
    // three entries: emptyPageData, action and index.
    QVariantMap expected = extra;
    expected.insert(QStringLiteral("action"), action);
    expected.insert(QStringLiteral("index"), index);
    QCOMPARE(lastContext(), expected);
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(triggered.first().at(0).toInt(), action);
    QCOMPARE(triggered.first().at(1).toInt(), index);
}

void tst_ModuleLoader::actionAndIndexCannotBeOverridden()
{
    KModuleLoader loader;
    QVERIFY(loader.load(QStringLiteral(FOLIO_FAKE_MODULE)));
    // The extras reuse both reserved keys with other values, 99 for the index; the module must
    // still see the arguments of trigger().
    QVERIFY(loader.trigger(
        KActionMergePages, KMergeFromThumbnailList,
        {{QStringLiteral("action"), int(KActionDeletePages)}, {QStringLiteral("index"), 99}}));
    QCOMPARE(lastContext().value(QStringLiteral("action")).toInt(), int(KActionMergePages));
    QCOMPARE(lastContext().value(QStringLiteral("index")).toInt(), int(KMergeFromThumbnailList));
}

void tst_ModuleLoader::passesTheApplicationObject()
{
    KModuleLoader loader;
    QVERIFY(loader.load(QStringLiteral(FOLIO_FAKE_MODULE)));
    QVERIFY(loader.trigger(KActionMergePages, KMergeFromPageTab));
    QCOMPARE(qApp->property("fakeModuleAppObject").value<QObject*>(), static_cast<QObject*>(qApp));
}

void tst_ModuleLoader::deletesTheEntryObjectBeforeUnloading()
{
    const int before = live();
    // A QPointer turns null when its object is destroyed, which makes the deletion visible without
    // touching freed memory.
    QPointer<QObject> entry;
    {
        KModuleLoader loader;
        QVERIFY(loader.load(QStringLiteral(FOLIO_FAKE_MODULE)));
        entry = loader.entryObject();
        QCOMPARE(live(), before + 1);
        // Releasing the entry deletes it and leaves the loader unloaded, so trigger() must refuse
        // until the next load().
        loader.releaseEntry();
        QVERIFY(entry.isNull());
        QVERIFY(!loader.isLoaded());
        QVERIFY(!loader.trigger(KActionMergePages, KMergeFromPageTab));

        QVERIFY(loader.load(QStringLiteral(FOLIO_FAKE_MODULE)));
        entry = loader.entryObject();
        // Loading again replaces the entry object.
        QVERIFY(loader.load(QStringLiteral(FOLIO_FAKE_MODULE)));
        QVERIFY(entry.isNull());
        // Still one above the start, not two: the second load() deleted the previous object.
        QCOMPARE(live(), before + 1);
        // Watch the current object now, so that the check after the block tests the loader's
        // destructor.
        entry = loader.entryObject();
    }
    QVERIFY(entry.isNull());
    QCOMPARE(live(), before);
}

void tst_ModuleLoader::refusesModules_data()
{
    QTest::addColumn<QString>("path");
    // Matched as a substring of errorString(), so rewording a loader message can break a row.
    QTest::addColumn<QString>("reason");
    QTest::addRow("missing file") << foliotest::binDirectory() + "/no-such-module.so"
                                  << "not found";
    QTest::addRow("no entry point") << QStringLiteral(FOLIO_NOENTRY_MODULE) << "GetAppEntryObject";
    // This file exists but is no shared library, so the error differs from that of a missing file.
    QTest::addRow("not a library")
        << foliotest::dataFile(QStringLiteral("sample.pdf")) << "cannot load";
}

void tst_ModuleLoader::refusesModules()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    KModuleLoader loader;
    QVERIFY(!loader.load(path));
    QVERIFY(!loader.isLoaded());
    QVERIFY(!loader.entryObject());
    QVERIFY2(loader.errorString().contains(reason), qPrintable(loader.errorString()));
    QVERIFY(!loader.trigger(KActionMergePages, KMergeFromPageTab));
}

void tst_ModuleLoader::triggerWithoutAModuleFails()
{
    KModuleLoader loader;
    QSignalSpy triggered(&loader, &KModuleLoader::triggered);
    QVERIFY(!loader.trigger(KActionMergePages, KMergeFromPageTab));
    QCOMPARE(triggered.count(), 0);
}

// The real module may still be growing: only "it loads, or it says why not".
void tst_ModuleLoader::realModuleLoadsOrFailsGracefully()
{
    KModuleLoader loader;
    if (loader.load(foliotest::binDirectory() + QStringLiteral("/libfolioshift.so"))) {
        QVERIFY(loader.entryObject());
        QVERIFY(loader.errorString().isEmpty());
    } else {
        QVERIFY(!loader.errorString().isEmpty());
        QVERIFY(!loader.entryObject());
    }
    // Runs after both branches, so unload() must also cope with a loader whose load() failed.
    loader.unload();
    QVERIFY(!loader.isLoaded());
}

FOLIO_TEST_MAIN(tst_ModuleLoader)
#include "tst_moduleloader.moc"
