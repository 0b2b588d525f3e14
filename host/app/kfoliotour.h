// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The headless tour (folio --tour FILE.pdf): opens the file in a window that is never shown,
// runs the merge command twice from the Page toolbar's entrance and tells what happened: the
// page count, the merge panel's state after each command and the usage events each one posted
// (their fields in words; with `raw` as they were posted).
// Needs a KxApplication; works on the offscreen platform.

#include <QString>

class QTextStream;

class KFolioTour final
{
public:
    enum Result {
        Succeeded = 0,
        CannotOpen = 1, // the file cannot be opened
        NoModule = 2,   // the page-commands module cannot be loaded or called
    };

    // Lines go to `out`; the one line of a failure goes to `err`. `modulePath` empty: the default.
    static int run(const QString& pdfPath, QTextStream& out, QTextStream& err,
                   const QString& modulePath = QString(), bool raw = false);

    KFolioTour() = delete;
};
