// SPDX-License-Identifier: MIT
#include "kdiagnosticslog.h"

#include "ksettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace {
QMutex g_lock; // posts may come from any thread
}

QString diagnosticsLogFile()
{
    return QDir(KSettings::storeDirectory()).filePath(QStringLiteral("diagnostics.jsonl"));
}

void SREMonitorPost(const KSREMonitorRecord* record)
{
    if (!record)
        return;
    // Kept as an object of its own, so that a key such as "time" cannot overwrite a field of the
    // record.
    QJsonObject extra;
    for (auto it = record->extra.constBegin(); it != record->extra.constEnd(); ++it)
        extra.insert(it.key(), it.value());
    // Built before the lock is taken, so threads wait only for the file work; lines may thus be
    // slightly out of time order.
    const QJsonObject line{{QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("module"), record->module},
                           {QStringLiteral("function"), record->function},
                           {QStringLiteral("message"), record->message},
                           {QStringLiteral("extra"), extra},
                           {QStringLiteral("text1"), record->text1},
                           {QStringLiteral("text2"), record->text2},
                           {QStringLiteral("values"), QStringLiteral("%1,%2,%3").arg(record->value1).arg(record->value2).arg(record->value3)}};
    // Covers both writes, so no other thread's record gets between a line and its newline. The
    // file is declared later and so closes before the lock is released.
    QMutexLocker locker(&g_lock);
    QDir().mkpath(KSettings::storeDirectory());
    QFile file(diagnosticsLogFile());
    // If the file cannot be opened the record is dropped silently.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
        file.write("\n");
    }
}
