// SPDX-License-Identifier: MIT
#pragma once

// What the usage-collection channel needs from the host: the endpoint (empty = send nothing),
// the global switch, and the machine and user identifiers. Read from the settings store's group
// "InfoCollect" and settable in tests.

#include "runtime_global.h"

#include <QString>

class HOST_RUNTIME_EXPORT KInfoCollectConfig
{
public:
    KInfoCollectConfig();

    // Re-reads the settings store.
    void reload();

    QString endpoint;         // "InfoCollect/endpoint", empty by default
    bool globalCollectionEnabled = true; // "InfoCollect/enabled"
    bool notSend = false;     // "InfoCollect/ICNotSend"
    QString guid;             // "InfoCollect/infoGUID"
    QString hdid;
    QString uuid;
    QString version;
    QString channel;
    QString workboard;
    QString userid;
};
