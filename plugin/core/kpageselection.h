// SPDX-License-Identifier: MIT
#pragma once

// Reading the pages a command works on from the host, counting them and writing them as
// one-based text ("1-3,5,7-8").

#include "kpdfpageselection.h"

#include <QString>

class IKApplication;
class KHostAccess;

// Fills `selection` (passed empty) from the host: the command's document's own selection, else the
// current page; when the thumbnail pane has focus and is shown, its selection instead, even
// when that is empty. `paneFlag` goes to the pane unchanged.
void readPageSelection(KPdfPageSelection& selection, const KHostAccess& host, bool paneFlag);
// The same for `app` and its active document, taken now.
void readPageSelection(KPdfPageSelection& selection, IKApplication* app, bool paneFlag);

// Pages named by a non-empty selection (list entries with duplicates, or last - first + 1).
int pageSelectionCount(const KPdfPageSelection& selection);

QString formatPageSelection(const KPdfPageSelection& selection);
