// SPDX-License-Identifier: MIT
#include "kinfocollectconfig.h"

#include "ksettings.h"

// Copies the usage-collection settings out of the host's INI store when the object is built, and
// again on each reload(). The fields are a snapshot: a later change in the store is not seen until
// reload() runs, and that call also overwrites values set by hand.
KInfoCollectConfig::KInfoCollectConfig() { reload(); }

void KInfoCollectConfig::reload()
{
    KSettings s;
    s.beginGroup(QStringLiteral("InfoCollect"));
    endpoint = s.value(QStringLiteral("endpoint")).toString();
    globalCollectionEnabled = s.value(QStringLiteral("enabled"), true).toBool();
    notSend = s.value(QStringLiteral("ICNotSend"), false).toBool();
    guid = s.value(QStringLiteral("infoGUID")).toString();
    hdid = s.value(QStringLiteral("hdid")).toString();
    uuid = s.value(QStringLiteral("uuid")).toString();
    version = s.value(QStringLiteral("version")).toString();
    channel = s.value(QStringLiteral("channel")).toString();
    workboard = s.value(QStringLiteral("workboard")).toString();
    userid = s.value(QStringLiteral("userid")).toString();
}
