// SPDX-License-Identifier: MIT
#include "ktriggerroutinesinfosender.h"

#include <QMutex>

namespace {
// Keeps the routine keys in one process-wide list, repeats included, with a mutex around each
// access.
QMutex g_lock;
QStringList g_sent;
} // namespace

void KTriggerRoutinesInfoSender::sendRoutinesInfo(const QString& key)
{
    QMutexLocker locker(&g_lock);
    g_sent.append(key);
}

QStringList KTriggerRoutinesInfoSender::sentRoutines()
{
    QMutexLocker locker(&g_lock);
    // Returned as a copy, so callers can walk it without the lock.
    return g_sent;
}

void KTriggerRoutinesInfoSender::clear()
{
    QMutexLocker locker(&g_lock);
    g_sent.clear();
}
