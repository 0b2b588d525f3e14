// SPDX-License-Identifier: AGPL-3.0-or-later
#include "modulehost.h"

#include "foliotest.h"
#include "kapptranslators.h"
#include "kcoreapplication.h"

#include <QDir>
#include <QMetaMethod>

// Checks the module's entry object on its own; this fixture registers no host application or
// document.
class tst_ModuleEntry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void entryHasTheInvokableTrigger();
    void translationLivesWithTheEntryObjects();
    void triggerWithoutAHostDoesNothing();

private:
    std::unique_ptr<ModuleHost> m_module;
};

// Cleaned because the tests look for this path by exact string match in installedFiles().
static QString installedQm()
{
    return QDir::cleanPath(foliotest::binDirectory() + QStringLiteral("/mui/folioshift.qm"));
}

void tst_ModuleEntry::initTestCase()
{
    // Set before any entry object exists, since the translation test expects the English text once
    // the first entry is created.
    KCoreApplication::instance()->translator()->setLocale(QStringLiteral("en_US"));
    m_module = std::make_unique<ModuleHost>(foliotest::binDirectory());
    QVERIFY2(m_module->isLoaded(), qPrintable(m_module->errorString()));
}

void tst_ModuleEntry::entryHasTheInvokableTrigger()
{
    std::unique_ptr<QObject> entry(m_module->createEntry());
    QVERIFY(entry);
    const QMetaObject* mo = entry->metaObject();
    QCOMPARE(mo->className(), "pdfPageObject");
    // The lookup is by exact normalized signature, without spaces, and gives -1 if a parameter
    // type is renamed.
    const int index = mo->indexOfMethod("trigger(KAppObj,KAppContext)");
    QVERIFY(index >= 0);
    const QMetaMethod trigger = mo->method(index);
    // Method means a plain invokable, as opposed to a slot or signal.
    QCOMPARE(trigger.methodType(), QMetaMethod::Method);
    QCOMPARE(trigger.returnType(), int(QMetaType::Void));
    // Subtracting the offset leaves out inherited methods: with 5 inherited and 6 in total the
    // result is 1. Another signal, slot or invokable on the class would fail here.
    QCOMPARE(mo->methodCount() - mo->methodOffset(), 1);
}

void tst_ModuleEntry::translationLivesWithTheEntryObjects()
{
    KAppTranslators* translators = KCoreApplication::instance()->translator();
    const QString source = QStringLiteral("reverse page");
    // Needs every earlier entry object to be gone already, which holds because the tests keep them
    // in locals.
    QVERIFY(!translators->installedFiles().contains(installedQm()));
    // With no translation installed, translate() returns the source text.
    QCOMPARE(QCoreApplication::translate("KReversePageMgr", "reverse page"), source);

    std::unique_ptr<QObject> first(m_module->createEntry());
    std::unique_ptr<QObject> second(m_module->createEntry());
    // Two live entries share one installation. The count stays 1 when the first goes and drops to
    // 0 only with the second.
    QCOMPARE(translators->installedFiles().count(installedQm()), 1);
    QCOMPARE(QCoreApplication::translate("KReversePageMgr", "reverse page"), QStringLiteral("Reverse Page Order"));

    first.reset();
    QCOMPARE(translators->installedFiles().count(installedQm()), 1);
    second.reset();
    QVERIFY(!translators->installedFiles().contains(installedQm()));
    QCOMPARE(QCoreApplication::translate("KReversePageMgr", "reverse page"), source);

    // A new entry after full removal must install the file again.
    std::unique_ptr<QObject> third(m_module->createEntry());
    QCOMPARE(translators->installedFiles().count(installedQm()), 1);
}

void tst_ModuleEntry::triggerWithoutAHostDoesNothing()
{
    std::unique_ptr<QObject> entry(m_module->createEntry());
    // Covers -1 to 6, so the merge action 5 is included; the empty map afterwards omits both
    // action and index.
    for (int action = -1; action <= 6; ++action)
        QVERIFY(ModuleHost::trigger(entry.get(), action, 13));
    QVERIFY(ModuleHost::trigger(entry.get(), QVariantMap()));
}

FOLIO_TEST_MAIN(tst_ModuleEntry)
#include "tst_moduleentry.moc"
