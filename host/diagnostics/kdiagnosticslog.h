// SPDX-License-Identifier: MIT
#pragma once

// The diagnostics plug-in of the reference host: every record posted to "SREMonitorPost" is
// appended as one JSON line to diagnostics.jsonl in the settings store's folder, where the app's
// Help menu shows it. Loaded by absolute path from the host's plug-in folder.

#include "ksremonitorrecord.h"

#include <QString>

extern "C" __attribute__((visibility("default"))) void SREMonitorPost(const KSREMonitorRecord* record);

// The log file the records go to.
QString diagnosticsLogFile();
