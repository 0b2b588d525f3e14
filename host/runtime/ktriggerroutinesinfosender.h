// SPDX-License-Identifier: MIT
#pragma once

// Routine traces: short keys naming a step the user took ("Page|InsertPage"), recorded in order.

#include "runtime_global.h"

#include <QStringList>

class HOST_RUNTIME_EXPORT KTriggerRoutinesInfoSender
{
public:
    static void sendRoutinesInfo(const QString& key);
    static QStringList sentRoutines();
    static void clear();
};
