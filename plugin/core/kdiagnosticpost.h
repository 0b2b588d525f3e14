// SPDX-License-Identifier: MIT
#pragma once

// Diagnostics of internal failures the user does not see, for the host's diagnostics plug-in.
// The plug-in is loaded once per process, by absolute path inside the host's plug-in folder
// (KPluginConfig), never through the library search path; its file name is the setting
// "Diagnostics/library" of the module's application settings ("libfolio_diagnostics.so" when
// unset; a name with a folder in it is refused). Without the library or its entry point
// "SREMonitorPost", and on the host's mobile analytics platform, diagnostics are dropped.
// Any thread.

#include <QString>

void postDiagnostic(const QString& module, const QString& function, const QString& message);

// The plug-in's absolute path as the next first load would take it (tests).
QString diagnosticPluginPath();
