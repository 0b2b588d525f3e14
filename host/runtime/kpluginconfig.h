#pragma once

// Where the host's own plug-in libraries (the diagnostics library, say) live.

#include "runtime_global.h"

#include <QString>

class HOST_RUNTIME_EXPORT KPluginConfig
{
public:
    // $FOLIO_PLUGIN_DIR, else the folder "plugins" beside the application.
    static QString pluginDirectory();
    static void setPluginDirectory(const QString& directory);
};
