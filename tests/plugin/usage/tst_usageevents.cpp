// SPDX-License-Identifier: AGPL-3.0-or-later
#include "fakepdfdocument.h"
#include "foliotest.h"

#include "kaccountservice.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "kfeatureconfig.h"
#include "khostapplication.h"
#include "usage/kusageevent.h"

#include <QThread>

using Fields = QHash<QString, QString>;

namespace {
// Tests what postUsageEvent() and postUsageEventWithUserType() hand to the application's KDcInfoC.
// Each test posts under one event name, reads the recorded event back and compares its whole field
// map, so a surplus field fails as surely as a missing one. The user type follows the account's
// state, while the document identity comes from the host application's active document and only
// with the PDFPostFileId feature on. Account, features, host and recorded events are shared state,
// which cleanup() resets after each row.
const QString kEvent = QStringLiteral("pdf_test_event");
const QString kUserType = QStringLiteral("_user_type");

KDcInfoC* dcInfo()
{
    return KCoreApplication::instance()->getDcInfo();
}
KAccountService* account()
{
    return KCoreApplication::instance()->accountService();
}

// Takes the map by value, so the caller's copy stays as it was. The default type suits the tests
// that never sign in.
Fields withUserType(Fields fields, const QString& type = QStringLiteral("nologin"))
{
    fields.insert(kUserType, type);
    return fields;
}
} // namespace

class tst_UsageEvents : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void reportsUserType_data();
    void reportsUserType();
    void postsCallerFieldsWithoutFileIdFeature_data();
    void postsCallerFieldsWithoutFileIdFeature();
    void addsDocumentIdentityOverCallerFields();
    void postsUnchangedWhenIdentityIsUnavailable_data();
    void postsUnchangedWhenIdentityIsUnavailable();
    void dropsEventsOffTheGuiThread();

private:
    // Makes `document` (may be null) the active document of a fresh host application.
    void installHost(FakePdfDocument* document);
    // The one event posted under kEvent.
    Fields postedFields();

    // The test's own reference to the host, which is handed to the application as a plain pointer.
    // It has to last until cleanup() has taken that pointer back.
    KComPtr<KHostApplication> m_host;
};

// A null document gives a host with nothing open, which is a different case from having no host at
// all. The static_cast is unchecked, so the running application object must be a KxApplication.
void tst_UsageEvents::installHost(FakePdfDocument* document)
{
    m_host = KHostApplication::create();
    m_host->setDocument(document, nullptr, nullptr);
    static_cast<KxApplication*>(qApp)->setCoreApplication(m_host.get());
}

Fields tst_UsageEvents::postedFields()
{
    const QList<KUsageEvent> events = dcInfo()->events(kEvent);
    // QCOMPARE cannot be used here, because it returns without a value on failure. Instead, no
    // event or a second event yields an empty map, which matches no expected map since those
    // contain at least the user type.
    if (events.size() != 1) {
        qWarning("expected one event, got %d", int(events.size()));
        return Fields();
    }
    return events.first().fields;
}

void tst_UsageEvents::cleanup()
{
    // The application lets go of the host before the reference is dropped, so it is not left
    // pointing at a released object.
    static_cast<KxApplication*>(qApp)->setCoreApplication(nullptr);
    m_host.reset();
    KFeatureConfig::clear();
    account()->signOut();
    dcInfo()->clear();
}

void tst_UsageEvents::reportsUserType_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QStringList>("memberships");
    QTest::addColumn<bool>("membershipRecord");
    QTest::addColumn<QString>("expected");

    QTest::addRow("signed out") << false << QStringList() << false << QStringLiteral("nologin");
    // A missing membership record and an empty one are separate rows, but both must fall back to
    // "login".
    QTest::addRow("signed in, no membership record")
        << true << QStringList() << false << QStringLiteral("login");
    QTest::addRow("signed in, no memberships")
        << true << QStringList() << true << QStringLiteral("login");
    QTest::addRow("one membership") << true << QStringList{"vip"} << true << QStringLiteral("vip");
    // The names go in as "vip", "a" and must come out sorted and joined as "a|vip", so the
    // reported value does not depend on the account's order.
    QTest::addRow("memberships sorted")
        << true << QStringList{"vip", "a"} << true << QStringLiteral("a|vip");
}

void tst_UsageEvents::reportsUserType()
{
    QFETCH(bool, signedIn);
    QFETCH(QStringList, memberships);
    QFETCH(bool, membershipRecord);
    QFETCH(QString, expected);

    // The signed-out row makes no account call and relies on cleanup() having signed out after the
    // row before it.
    if (signedIn)
        account()->signIn(memberships, membershipRecord);

    postUsageEvent(kEvent, QStringLiteral("source"), QStringLiteral("tab_page"));
    QCOMPARE(postedFields(), withUserType({{"source", "tab_page"}}, expected));
}

void tst_UsageEvents::postsCallerFieldsWithoutFileIdFeature_data()
{
    QTest::addColumn<int>("arguments");
    QTest::addColumn<Fields>("expected");

    // The caller's own "file_id" must pass through untouched while the feature is off.
    QTest::addRow("fields") << 0 << Fields{{"funcname", "deletepage"}, {"file_id", "mine"}};
    QTest::addRow("one pair") << 1 << Fields{{"source", "tab_page"}};
    QTest::addRow("two pairs") << 2 << Fields{{"source", "tab_page"}, {"result", "success"}};
}

void tst_UsageEvents::postsCallerFieldsWithoutFileIdFeature()
{
    QFETCH(int, arguments);
    QFETCH(Fields, expected);

    // A document that would answer, so only the missing feature keeps the identity out.
    KComPtr<FakePdfDocument> document = FakePdfDocument::create();
    document->fileId = QStringLiteral("doc-1");
    installHost(document.get());

    // The number selects the overload: 0 posts the row's map itself, 1 and 2 post that many name
    // and value pairs. The pairs are written out here, so they must match the maps in the data
    // rows.
    switch (arguments) {
    case 0:
        postUsageEventWithUserType(kEvent, expected);
        break;
    case 1:
        postUsageEvent(kEvent, QStringLiteral("source"), QStringLiteral("tab_page"));
        break;
    default:
        postUsageEvent(kEvent, QStringLiteral("source"), QStringLiteral("tab_page"),
                       QStringLiteral("result"), QStringLiteral("success"));
        break;
    }
    QCOMPARE(postedFields(), withUserType(expected));
}

void tst_UsageEvents::addsDocumentIdentityOverCallerFields()
{
    KFeatureConfig::setSupport(QStringLiteral("PDFPostFileId"), true);
    KComPtr<FakePdfDocument> document = FakePdfDocument::create();
    document->fileId = QStringLiteral("doc-1");
    document->integrityCheckValue = QStringLiteral("crc-77");
    // Only the first value, "cloud-9", is expected in the event; the group and the path must not
    // appear there.
    document->cloudEntry =
        CloudFileEntry{QStringLiteral("cloud-9"), QStringLiteral("group"), QStringLiteral("/path")};
    installHost(document.get());
    // Counted after installHost(), so references taken by the host are already included. An equal
    // count after the post shows that the lookup gave back each reference it took.
    const int references = document->refCount();

    postUsageEventWithUserType(kEvent, {{"file_id", "caller"}, {"source", "tab_page"}});

    // "doc-1" replaces the caller's "caller" under the same key, while "source", which the
    // identity does not use, is kept.
    QCOMPARE(postedFields(), withUserType({{"file_id", "doc-1"},
                                           {"integritycheckvalue", "crc-77"},
                                           {"cloud_file_id", "cloud-9"},
                                           {"source", "tab_page"}}));
    QCOMPARE(document->refCount(), references);
}

void tst_UsageEvents::postsUnchangedWhenIdentityIsUnavailable_data()
{
    QTest::addColumn<bool>("hostSet");
    QTest::addColumn<bool>("documentOpen");
    QTest::addColumn<bool>("offersPdfDocument");
    QTest::addColumn<int>("identityResult");

    // The identity is reached through host, document, PDF interface and getters. Each row breaks
    // one of these steps and leaves the others working.
    QTest::addRow("no host application") << false << true << true << int(S_OK);
    QTest::addRow("no document") << true << false << true << int(S_OK);
    QTest::addRow("not a PDF document") << true << true << false << int(S_OK);
    QTest::addRow("identity getters fail") << true << true << true << int(E_FAIL);
}

void tst_UsageEvents::postsUnchangedWhenIdentityIsUnavailable()
{
    QFETCH(bool, hostSet);
    QFETCH(bool, documentOpen);
    QFETCH(bool, offersPdfDocument);
    QFETCH(int, identityResult);

    KFeatureConfig::setSupport(QStringLiteral("PDFPostFileId"), true);
    KComPtr<FakePdfDocument> document = FakePdfDocument::create();
    document->fileId = QStringLiteral("doc-1");
    document->offersPdfDocument = offersPdfDocument;
    document->identityResult = HRESULT(identityResult);
    // Without this call the application has no host, since cleanup() removed the one from any
    // earlier test.
    if (hostSet)
        installHost(documentOpen ? document.get() : nullptr);
    const int references = document->refCount();

    const Fields fields{{"file_id", "caller"}, {"source", "tab_page"}};
    postUsageEventWithUserType(kEvent, fields);

    // When the identity cannot be read, the event is still posted and the caller's "file_id" keeps
    // its value instead of being removed or emptied.
    QCOMPARE(postedFields(), withUserType(fields));
    QCOMPARE(document->refCount(), references);
}

void tst_UsageEvents::dropsEventsOffTheGuiThread()
{
    // QThread::create() leaves ownership with the caller, hence the unique_ptr. The thread is
    // waited for before the events are read, so the check cannot run ahead of the post.
    std::unique_ptr<QThread> worker(QThread::create(
        [] { postUsageEvent(kEvent, QStringLiteral("source"), QStringLiteral("worker")); }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QVERIFY(dcInfo()->events(kEvent).isEmpty());
}

FOLIO_TEST_MAIN(tst_UsageEvents)

#include "tst_usageevents.moc"
