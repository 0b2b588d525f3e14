// SPDX-License-Identifier: MIT
#pragma once

// The values a host passes to the module's trigger method, invoked by name with the type names
// "KAppObj" and "KAppContext".

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

class QObject;

// The host's application object. The module does not use it; it may be null.
class KAppObj
{
public:
    KAppObj() = default;
    explicit KAppObj(QObject* object) : m_object(object) {}
    QObject* object() const { return m_object; }

private:
    QObject* m_object = nullptr;
};

// The host's invocation context: a copyable value carrying the command's parameter map
// ("action", "index", "emptyPageData", ...).
class KAppContext
{
public:
    using ParamMap = QMap<QString, QVariant>;

    KAppContext() = default;
    explicit KAppContext(ParamMap params) : m_params(std::move(params)) {}
    KAppContext(const KAppContext&) = default;
    KAppContext& operator=(const KAppContext&) = default;
    virtual ~KAppContext() = default;

    const ParamMap& params() const { return m_params; }
    ParamMap& params() { return m_params; }
    bool contains(const QString& key) const { return m_params.contains(key); }
    QVariant value(const QString& key) const { return m_params.value(key); }
    void setValue(const QString& key, const QVariant& value) { m_params.insert(key, value); }

private:
    ParamMap m_params;
};

Q_DECLARE_METATYPE(KAppObj)
Q_DECLARE_METATYPE(KAppContext)
