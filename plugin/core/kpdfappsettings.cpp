// SPDX-License-Identifier: MIT
#include "kpdfappsettings.h"

#include "kcoreapplication.h"

// Nests the settings groups by constructor order: the base's two open before the derived one.
KPdfSettings::KPdfSettings()
{
    beginGroup(KCoreApplication::productVersion());
    beginGroup(QStringLiteral("pdf"));
}

KPdfAppSettings::KPdfAppSettings() { beginGroup(QStringLiteral("Application Settings")); }
