// SPDX-License-Identifier: MIT
#pragma once

// Where the host's own plug-in libraries (the diagnostics library, say) live.

#include "runtime_global.h"

#include <QString>

class HOST_RUNTIME_EXPORT KPluginConfig
{
public:
    // The folder of the module and the host's private libraries, found from the executable's
    // own place: beside it in a build folder, the installed library folder otherwise. Never the
    // library search path.
    static QString libraryDirectory();
    // $FOLIO_PLUGIN_DIR, else the folder "plugins" in libraryDirectory().
    static QString pluginDirectory();
    static void setPluginDirectory(const QString& directory);
};
