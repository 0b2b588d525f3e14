// SPDX-License-Identifier: MIT
#pragma once

// The host's settings store: an INI file in a folder that tests can point elsewhere.

#include "runtime_global.h"

#include <QSettings>

class HOST_RUNTIME_EXPORT KSettings : public QSettings
{
public:
    KSettings();

    // The store's folder: $FOLIO_SETTINGS_DIR, else the user's configuration folder.
    static QString storeDirectory();
    static void setStoreDirectory(const QString& directory);
    static QString storeFile();
};
