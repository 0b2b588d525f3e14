// SPDX-License-Identifier: MIT
#pragma once

// The module's application settings: the host's settings store, in the group of the host's
// version, then "pdf", then "Application Settings". Made for one read or write and dropped.

#include "ksettings.h"

class KPdfSettings : public KSettings
{
public:
    KPdfSettings();
};

class KPdfAppSettings : public KPdfSettings
{
public:
    KPdfAppSettings();
};
