// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// folio --screenshots FOLDER FILE.pdf [BIG.pdf]: the pictures of the README, made by the app
// itself (under Xvfb, say): the empty window, the window on FILE with its thumbnails drawn, then
// the reverse command in progress on BIG (FILE when not given: the module's progress dialog over
// the window; the file should be large enough for the reversal to outlast the dialog's 500 ms
// delay). PNGs at most 960 device-independent pixels wide; at a scale other than 100 %
// (QT_SCALE_FACTOR=1.5) the names end in the scale: folio-window-150.png.

#include <QString>

class KFolioScreenshots final
{
public:
    // 0 when every picture was written; else 1 with one line on stderr.
    static int run(const QString& folder, const QString& pdfPath, const QString& bigPdfPath);

    KFolioScreenshots() = delete;
};
