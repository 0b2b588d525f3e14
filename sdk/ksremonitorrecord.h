// SPDX-License-Identifier: MIT
#pragma once

// The record handed to the host's diagnostics plug-in (entry point "SREMonitorPost") for an
// internal failure the user does not see.

#include <QMap>
#include <QString>

#include <cstdint>

struct KSREMonitorRecord
{
    QString module;   // "pdfpagedelete", "PdfInsertPages"
    QString function; // the reporting function
    QString message;
    QMap<QString, QString> extra;
    QString text1;
    QString text2;
    std::int32_t value1 = 0;
    std::int32_t value2 = 4;
    std::int32_t value3 = 3;
};

// extern "C" void SREMonitorPost(const KSREMonitorRecord* record);
using KSREMonitorPostFunction = void (*)(const KSREMonitorRecord* record);
