// SPDX-License-Identifier: MIT
#pragma once

// Usage events on the host channel. Every event carries "_user_type"; with the host feature
// "PDFPostFileId" it also carries the active document's identity ("file_id",
// "integritycheckvalue", "cloud_file_id"), which overwrite caller fields of the same name.
//
// GUI thread only: the account service and the host interfaces live there. Called anywhere
// else, or without a running application or usage-event service, the event is dropped.
// Nothing is reported to the caller; a failed document query just leaves the identity out.

#include <QHash>
#include <QString>

class KAccountService;

void postUsageEventWithUserType(const QString& name, QHash<QString, QString> fields);
void postUsageEvent(const QString& name, const QString& key, const QString& value);
void postUsageEvent(const QString& name, const QString& key1, const QString& value1,
                    const QString& key2, const QString& value2);

// "nologin", "login", or the sorted membership ids joined with "|". Null means signed out.
QString usageUserType(const KAccountService* account);
