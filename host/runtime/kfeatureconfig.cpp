// SPDX-License-Identifier: MIT
#include "kfeatureconfig.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSettings>

namespace {
// Guards both tables below.
QMutex g_lock;
QHash<QString, QVariant> g_values; // "group/key"
QSet<QString> g_features;

QString joinKey(const QString& group, const QString& key) { return group + QLatin1Char('/') + key; }
} // namespace

// Must not take g_lock itself: value() locks it, and the mutex is not recursive.
bool KFeatureConfig::boolValue(const QString& group, const QString& key)
{
    const QVariant v = value(group, key);
    if (!v.isValid())
        return false;
    // Values from an INI file arrive as strings, and QVariant::toBool would take nearly any text
    // as true. Here only "1" and "true" in any case count, so "TRUE" gives true and "yes" gives
    // false.
    if (v.type() == QVariant::String)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v.toString() == QLatin1String("1");
    return v.toBool();
}

QVariant KFeatureConfig::value(const QString& group, const QString& key)
{
    QMutexLocker locker(&g_lock);
    return g_values.value(joinKey(group, key));
}

bool KFeatureConfig::support(const QString& feature)
{
    QMutexLocker locker(&g_lock);
    return g_features.contains(feature);
}

// Fills local tables first and replaces the shared ones under a single lock at the end, so a
// failed load leaves the old configuration in place and readers never see half of a new one.
bool KFeatureConfig::load(const QString& path)
{
    // Checked first because QSettings treats a missing file as an empty one and reports no error.
    if (!QFileInfo(path).isReadable())
        return false;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return false;
    QHash<QString, QVariant> values;
    QSet<QString> features;
    for (const QString& k : file.allKeys()) {
        // Keys arrive as "group/key", the form joinKey builds. "Features/" has nine characters, so
        // "Features/Ink" is stored as "Ink"; a feature with a value other than true or 1 is left
        // out and reads as unsupported.
        if (k.startsWith(QLatin1String("Features/"))) {
            const QString v = file.value(k).toString();
            if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1"))
                features.insert(k.mid(9));
        } else {
            values.insert(k, file.value(k));
        }
    }
    QMutexLocker locker(&g_lock);
    g_values = values;
    g_features = features;
    return true;
}

void KFeatureConfig::setValue(const QString& group, const QString& key, const QVariant& value)
{
    QMutexLocker locker(&g_lock);
    // An invalid value removes the entry, so that value() returns an invalid QVariant for it
    // again.
    if (value.isValid())
        g_values.insert(joinKey(group, key), value);
    else
        g_values.remove(joinKey(group, key));
}

void KFeatureConfig::setSupport(const QString& feature, bool supported)
{
    QMutexLocker locker(&g_lock);
    if (supported)
        g_features.insert(feature);
    else
        g_features.remove(feature);
}

void KFeatureConfig::clear()
{
    QMutexLocker locker(&g_lock);
    g_values.clear();
    g_features.clear();
}
