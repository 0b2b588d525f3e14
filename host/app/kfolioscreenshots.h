// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// folio --screenshots FOLDER FILE.pdf: the pictures of the README, made by the app itself (under
// Xvfb, say): the window on FILE with its thumbnails drawn, then the reverse command in
// progress (the module's progress dialog over the window; FILE should be large enough for the
// reversal to outlast the dialog's 500 ms delay). PNGs at most 960 pixels wide.

#include <QString>

class KFolioScreenshots final
{
public:
    // 0 when both pictures were written; else 1 with one line on stderr.
    static int run(const QString& folder, const QString& pdfPath);

    KFolioScreenshots() = delete;
};
