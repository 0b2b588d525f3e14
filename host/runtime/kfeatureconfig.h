// SPDX-License-Identifier: MIT
#pragma once

// The host's feature configuration: values by group and key, and named features, read from an
// INI file ("[Features]" holds feature=true lines) and settable in tests.

#include "runtime_global.h"

#include <QString>
#include <QVariant>

class HOST_RUNTIME_EXPORT KFeatureConfig
{
public:
    static bool boolValue(const QString& group, const QString& key);
    static QVariant value(const QString& group, const QString& key);
    static bool support(const QString& feature);

    // Replaces the configuration by the file's content; false when it cannot be read.
    static bool load(const QString& path);
    static void setValue(const QString& group, const QString& key, const QVariant& value);
    static void setSupport(const QString& feature, bool supported);
    static void clear();
};
