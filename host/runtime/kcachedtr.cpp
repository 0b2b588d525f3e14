// SPDX-License-Identifier: MIT
#include "kcachedtr.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>

namespace {
// Guards g_cache. It is held for the lookup and for the insert but not while translating, so two
// threads may both translate the same new key.
QMutex g_lock;
QHash<QString, QString> g_cache;
} // namespace

QString kCachedTr(const char* context, const char* sourceText, const char* id, int n)
{
    // The separator 0x1f keeps the parts apart: without it "ab" with "c" and "a" with "bc" would
    // share a key. The number belongs to the key because plural forms depend on it.
    const QString key = QString::fromUtf8(context) + QChar(0x1f) + QString::fromUtf8(sourceText) +
                        QChar(0x1f) + QString::fromUtf8(id ? id : "") + QChar(0x1f) +
                        QString::number(n);
    {
        QMutexLocker locker(&g_lock);
        auto it = g_cache.constFind(key);
        if (it != g_cache.constEnd())
            return it.value();
    }
    QString text;
    if (id && *id) {
        // An id that has no translation comes back unchanged.
        const QString byId = qtTrId(id, n);
        if (byId != QString::fromUtf8(id))
            text = byId;
    }
    // lupdate files an id-carrying call under the id as its disambiguation.
    if (text.isEmpty() && id && *id) {
        const QString byDisambiguation = QCoreApplication::translate(context, sourceText, id, n);
        if (byDisambiguation != QString::fromUtf8(sourceText))
            text = byDisambiguation;
    }
    // Last resort, which yields the source text itself when no translator knows it; that result is
    // cached too.
    if (text.isEmpty())
        text = QCoreApplication::translate(context, sourceText, nullptr, n);
    QMutexLocker locker(&g_lock);
    g_cache.insert(key, text);
    return text;
}

void kClearCachedTr()
{
    QMutexLocker locker(&g_lock);
    g_cache.clear();
}
