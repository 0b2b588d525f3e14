// SPDX-License-Identifier: MIT
#include "kusageevent.h"

#include "core/khostaccess.h"

#include "ikapplication.h"
#include "ikdocument.h"
#include "kaccountservice.h"
#include "kcomptr.h"
#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "kfeatureconfig.h"

#include <QStringList>
#include <QThread>

namespace {

// Adds the active document's identity; leaves the fields alone when any step fails, so an
// event never carries half an identity.
void addDocumentIdentity(QHash<QString, QString>* fields)
{
    const KHostAccess host = KHostAccess::current();
    if (!host.pdfApplication())
        return;
    const KComPtr<IKPdfDocument> pdfDocument = host.pdfDocument();
    if (!pdfDocument)
        return;

    // Locals take all three answers before anything is inserted. The || chain stops at the first
    // failure: if GetIntegrityCheckValue fails, GetCloudFileEntry is not called and the file id
    // already read is dropped.
    QString fileId;
    QString integrity;
    CloudFileEntry cloud;
    if (kFailed(pdfDocument->GetFileId(&fileId)) ||
        kFailed(pdfDocument->GetIntegrityCheckValue(&integrity)) ||
        kFailed(pdfDocument->GetCloudFileEntry(&cloud)))
        return;

    // A local file has an empty cloud record, so "cloud_file_id" is still added, with empty text.
    fields->insert(QStringLiteral("file_id"), fileId);
    fields->insert(QStringLiteral("integritycheckvalue"), integrity);
    fields->insert(QStringLiteral("cloud_file_id"), cloud.fileId);
}

} // namespace

QString usageUserType(const KAccountService* account)
{
    // Later checks override earlier ones, and membership is tested apart from sign-in: an account
    // that has memberships but is not signed in still reports its ids.
    QString type = QStringLiteral("nologin");
    if (!account || !account->hasAccount())
        return type;
    if (account->isSignedIn())
        type = QStringLiteral("login");
    if (account->hasMembership()) {
        QStringList ids = account->membershipIds();
        // Sorting gives one text per set of ids, whatever order the service lists them in: "b",
        // "a" becomes "a|b". An empty list keeps the value chosen above.
        ids.sort();
        if (!ids.isEmpty())
            type = ids.join(QLatin1Char('|'));
    }
    return type;
}

void postUsageEventWithUserType(const QString& name, QHash<QString, QString> fields)
{
    KCoreApplication* app = KCoreApplication::instance();
    // Tested before the service or the account is touched, as both may be used on the GUI thread
    // only.
    if (!app || QThread::currentThread() != app->thread())
        return;
    KDcInfoC* service = app->getDcInfo();
    if (!service)
        return;

    // `fields` is this function's own copy, so the caller's hash stays unchanged. Inserting last
    // replaces a "_user_type" the caller supplied.
    fields.insert(QStringLiteral("_user_type"), usageUserType(app->accountService()));
    if (KFeatureConfig::support(QStringLiteral("PDFPostFileId")))
        addDocumentIdentity(&fields);
    service->postGeneralEvent(name, fields, 0, 0, 1.0, true);
}

void postUsageEvent(const QString& name, const QString& key, const QString& value)
{
    postUsageEventWithUserType(name, {{key, value}});
}

void postUsageEvent(const QString& name, const QString& key1, const QString& value1,
                    const QString& key2, const QString& value2)
{
    postUsageEventWithUserType(name, {{key1, value1}, {key2, value2}});
}
