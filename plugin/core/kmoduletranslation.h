// SPDX-License-Identifier: MIT
#pragma once

// The module's translation file lives in "mui/" beside the module's own file.

#include <QString>

// Absolute folder of this module's file, with a trailing "/mui/".
QString moduleTranslationDirectory();

void installModuleTranslation(const QString& name, const QString& file);
void uninstallModuleTranslation(const QString& name);
