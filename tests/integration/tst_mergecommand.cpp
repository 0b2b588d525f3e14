// SPDX-License-Identifier: AGPL-3.0-or-later
#include "modulehost.h"

#include "foliotest.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "khostapplication.h"
#include "kmergepanelmodel.h"
#include "kpageactions.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"

// The merge command end to end: the real module loaded by path, the reference host, a real PDF.
class tst_MergeCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void togglesThePanelWithItsSource_data();
    void togglesThePanelWithItsSource();
    void declinedSavePromptDoesNothing();
    void actionAsTextDispatches();
    void otherActionsDoNothing_data();
    void otherActionsDoNothing();
    void withoutADocumentNothingHappens();

private:
    // Goes through m_document, so it works only between init() and cleanup(). It does not depend
    // on what m_app currently holds, which withoutADocumentNothingHappens() relies on.
    KMergePanelModel* panel() const { return m_document->view()->mergePanel(); }
    QList<KUsageEvent> events() const { return KCoreApplication::instance()->getDcInfo()->events(); }

    // Members are destroyed in reverse order, so m_entry, declared after m_module, never outlives
    // the ModuleHost that created it.
    std::unique_ptr<ModuleHost> m_module;
    std::unique_ptr<QObject> m_entry;
    KComPtr<KHostApplication> m_app;
    KComPtr<KPdfHostDocument> m_document;
};

void tst_MergeCommand::initTestCase()
{
    m_module = std::make_unique<ModuleHost>(foliotest::binDirectory());
    QVERIFY2(m_module->isLoaded(), qPrintable(m_module->errorString()));
    m_entry.reset(m_module->createEntry());
    QVERIFY(m_entry);
}

// Runs before every test function and every data row, so a panel opened by one row cannot leak
// into the next.
void tst_MergeCommand::init()
{
    QString error;
    m_document = KPdfHostDocument::open(foliotest::dataFile(QStringLiteral("sample.pdf")), &error);
    QVERIFY2(m_document, qPrintable(error));
    m_app = KHostApplication::create();
    m_app->setDocument(m_document.get(), static_cast<IKPdfView*>(m_document->view()), m_document->frame());
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_app.get());
    // The event list hangs off the KCoreApplication singleton and outlives the per-test objects;
    // without clearing it, the exact counts and isEmpty() checks would see events from earlier
    // rows.
    KCoreApplication::instance()->getDcInfo()->clear();
}

void tst_MergeCommand::cleanup()
{
    // Detach the host from the process-wide application before dropping the fixture's references
    // to the host and its document.
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    m_app.reset();
    m_document.reset();
}

void tst_MergeCommand::cleanupTestCase() { m_entry.reset(); }

void tst_MergeCommand::togglesThePanelWithItsSource_data()
{
    QTest::addColumn<QVariant>("index"); // invalid = absent
    QTest::addColumn<QString>("source");
    QTest::addRow("page tab") << QVariant(KMergeFromPageTab) << "page_tab";
    QTest::addRow("thumbnail list") << QVariant(KMergeFromThumbnailList) << "thumbnail_list";
    // An absent or unlisted index still toggles the panel; it only leaves the source empty.
    QTest::addRow("absent") << QVariant() << "";
    QTest::addRow("other") << QVariant(12) << "";
}

void tst_MergeCommand::togglesThePanelWithItsSource()
{
    QFETCH(QVariant, index);
    QFETCH(QString, source);
    QSignalSpy sourceSpy(panel(), &KMergePanelModel::sourceChanged);
    // "stale" differs from every expected source, the empty one included, so the later comparison
    // proves that opening overwrote it. Clearing the spy then discards the signal this setup call
    // may have caused.
    panel()->setSource(QStringLiteral("stale"));
    sourceSpy.clear();

    // A true result means only that the call was delivered; the tests where nothing happens expect
    // it too. The effect has to be checked on the panel and the events.
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionMergePages, index));
    QVERIFY(panel()->isShown());
    QCOMPARE(panel()->source(), source);

    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionMergePages, index));
    QVERIFY(!panel()->isShown());
    QCOMPARE(sourceSpy.count(), 1); // closing sets no source

    const QList<KUsageEvent> posted = events();
    // Opening and closing each post one event, and both carry the source given by the index,
    // although closing leaves the panel's source alone.
    QCOMPARE(posted.size(), 2);
    for (const KUsageEvent& e : posted) {
        QCOMPARE(e.name, QStringLiteral("pdf_func_source"));
        const QHash<QString, QString> expected{{"funcname", "mergepage"},
                                               {"source", source},
                                               {"type", "addevalue"},
                                               {"_user_type", "nologin"}};
        // Compares the whole hash, so an extra or missing field fails as well; for an empty source
        // the "source" key must still be present.
        QCOMPARE(e.fields, expected);
    }
}

void tst_MergeCommand::declinedSavePromptDoesNothing()
{
    int prompts = 0;
    // The handler answers 2, the declined case here. The prompt must appear exactly once, and
    // declining must stop the command before it opens the panel or posts an event.
    m_document->setSavePromptHandler([&prompts] { ++prompts; return 2; });
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionMergePages, KMergeFromPageTab));
    QCOMPARE(prompts, 1);
    QVERIFY(!panel()->isShown());
    QVERIFY(events().isEmpty());
}

void tst_MergeCommand::actionAsTextDispatches()
{
    // Both values arrive as strings: "5" must still select the merge action and "14" the thumbnail
    // list. Literals instead of the constants also pin the numbers themselves.
    QVERIFY(ModuleHost::trigger(m_entry.get(), {{"action", QStringLiteral("5")}, {"index", QStringLiteral("14")}}));
    QVERIFY(panel()->isShown());
    QCOMPARE(panel()->source(), QStringLiteral("thumbnail_list"));
}

// Each row has a valid index, so only the action can be the reason nothing happens. 6 and -1 lie
// outside the action range, and "merge" cannot be read as a number.
void tst_MergeCommand::otherActionsDoNothing_data()
{
    QTest::addColumn<QVariantMap>("params");
    QTest::addRow("zero") << QVariantMap{{"action", 0}, {"index", KMergeFromPageTab}};
    QTest::addRow("six") << QVariantMap{{"action", 6}, {"index", KMergeFromPageTab}};
    QTest::addRow("minus one") << QVariantMap{{"action", -1}, {"index", KMergeFromPageTab}};
    QTest::addRow("absent") << QVariantMap{{"index", KMergeFromPageTab}};
    QTest::addRow("not a number") << QVariantMap{{"action", "merge"}, {"index", KMergeFromPageTab}};
}

void tst_MergeCommand::otherActionsDoNothing()
{
    QFETCH(QVariantMap, params);
    QVERIFY(ModuleHost::trigger(m_entry.get(), params));
    QVERIFY(!panel()->isShown());
    QVERIFY(events().isEmpty());
}

void tst_MergeCommand::withoutADocumentNothingHappens()
{
    // Undoes the document set by init() but keeps the host registered, so the module finds a host
    // with no document. The panel of the still open m_document shows that nothing reached it.
    m_app->setDocument(nullptr, nullptr, nullptr);
    QVERIFY(ModuleHost::trigger(m_entry.get(), KActionMergePages, KMergeFromPageTab));
    QVERIFY(!panel()->isShown());
    QVERIFY(events().isEmpty());
}

FOLIO_TEST_MAIN(tst_MergeCommand)
#include "tst_mergecommand.moc"
