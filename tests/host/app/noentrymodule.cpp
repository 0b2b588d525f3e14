// SPDX-License-Identifier: AGPL-3.0-or-later
// A shared library that is not a page-commands module: it has no GetAppEntryObject.

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int folioNotAPageModule()
{
    return 1;
}
