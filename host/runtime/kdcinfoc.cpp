// SPDX-License-Identifier: MIT
#include "kdcinfoc.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <atomic>

namespace {
// Texts a module hands in may point into its read-only data (string literals); the service
// outlives modules, so it keeps its own copies.
QString ownCopy(const QString& s) { return QString(s.unicode(), s.size()); }
} // namespace

KDcInfoC::KDcInfoC(QObject* parent) : QObject(parent) {}
KDcInfoC::~KDcInfoC() = default;

// Stores the event, then logs it, then signals it; the four unnamed arguments have no effect. The
// lock covers only the storing and the reading of the path, so file access does not hold up other
// threads, and a slot of eventPosted can call events() or clear() without deadlocking on the
// non-recursive mutex.
void KDcInfoC::postGeneralEvent(const QString& name, const QHash<QString, QString>& fields, quint32,
                                quint32, double, bool)
{
    // Copying the hash alone would share its strings, so each key and value is copied by itself.
    QHash<QString, QString> ownFields;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        ownFields.insert(ownCopy(it.key()), ownCopy(it.value()));
    // The time is taken once, in UTC, so the event in memory and its log line agree.
    KUsageEvent event{ownCopy(name), ownFields, QDateTime::currentDateTimeUtc()};
    QString logFile;
    {
        QMutexLocker locker(&m_lock);
        m_events.append(event);
        logFile = m_logFile;
    }
    if (!logFile.isEmpty()) {
        QJsonObject f;
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
            f.insert(it.key(), it.value());
        QJsonObject line{{QStringLiteral("time"), event.time.toString(Qt::ISODateWithMs)},
                         {QStringLiteral("event"), name},
                         {QStringLiteral("fields"), f}};
        QFile file(logFile);
        // Opened anew for each event, so a changed path applies from the next one. If opening
        // fails the line is dropped, but the event stays in memory and is still signalled.
        if (file.open(QIODevice::Append | QIODevice::WriteOnly)) {
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
            file.write("\n");
        }
    }
    emit eventPosted(name);
}

QList<KUsageEvent> KDcInfoC::events() const
{
    QMutexLocker locker(&m_lock);
    // The caller gets a snapshot that later posts and clear() do not change.
    return m_events;
}

QList<KUsageEvent> KDcInfoC::events(const QString& name) const
{
    QMutexLocker locker(&m_lock);
    QList<KUsageEvent> r;
    for (const KUsageEvent& e : m_events)
        if (e.name == name)
            r.append(e);
    return r;
}

void KDcInfoC::clear()
{
    QMutexLocker locker(&m_lock);
    m_events.clear();
}

QString KDcInfoC::logFile() const
{
    QMutexLocker locker(&m_lock);
    return m_logFile;
}

void KDcInfoC::setLogFile(const QString& path)
{
    QMutexLocker locker(&m_lock);
    m_logFile = path;
}

namespace {
// Atomic because it is read and set without a lock.
std::atomic<bool> g_firebase{false};
}

bool KDcInfoCDetail::isFirebasePlatform() { return g_firebase; }
void KDcInfoCDetail::setFirebasePlatform(bool on) { g_firebase = on; }
