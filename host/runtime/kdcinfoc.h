// SPDX-License-Identifier: MIT
#pragma once

// The usage-event service: events are kept in memory (for tests and the app's usage log) and
// appended as JSON lines to the log file when one is set.

#include "runtime_global.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

struct KUsageEvent
{
    QString name;
    QHash<QString, QString> fields;
    QDateTime time;
};

class HOST_RUNTIME_EXPORT KDcInfoC : public QObject
{
    Q_OBJECT
public:
    explicit KDcInfoC(QObject* parent = nullptr);
    ~KDcInfoC() override;

    void postGeneralEvent(const QString& name, const QHash<QString, QString>& fields, quint32 a,
                          quint32 b, double probability, bool immediate);

    QList<KUsageEvent> events() const;
    // The events named `name`, in posting order.
    QList<KUsageEvent> events(const QString& name) const;
    void clear();

    QString logFile() const;
    void setLogFile(const QString& path);

signals:
    void eventPosted(const QString& name);

private:
    mutable QMutex m_lock;
    QList<KUsageEvent> m_events;
    QString m_logFile;
};

class HOST_RUNTIME_EXPORT KDcInfoCDetail
{
public:
    // True when the host reports to its mobile analytics platform (never on this desktop host,
    // settable for tests).
    static bool isFirebasePlatform();
    static void setFirebasePlatform(bool on);
};
