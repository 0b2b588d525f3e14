// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfoliotour.h"

#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "kfoliomainwindow.h"
#include "kmergepaneldock.h"
#include "kmergepanelmodel.h"
#include "kmoduleloader.h"
#include "kpdfhostdocument.h"
#include "kpdfhostview.h"
#include "kusagelogdialog.h"

#include <QStringList>
#include <QTextStream>

#include <algorithm>

namespace {

// The event's fields in words, or with `raw` as they were posted (key=value).
QString describe(const KUsageEvent& event, bool raw)
{
    // An event without fields is just its name, in either mode.
    if (event.fields.isEmpty())
        return event.name;
    if (raw)
        return event.name + QLatin1Char(' ') +
               KUsageLogDialog::rawFields(event.fields, QStringLiteral(" "));
    // Passing both texts to one arg() call fills the places in a single pass, so a percent sign
    // and digit inside the name are not taken for a place.
    return QStringLiteral("%1 (%2)").arg(event.name, KUsageLogDialog::fieldsInWords(event.fields));
}

// What the user reads in the panel: where it was opened from, not the module's name for it.
QString panelState(const KMergePanelModel* panel, const KMergePanelDock* dock)
{
    // No panel at all counts as hidden.
    if (!panel || !panel->isShown())
        return QStringLiteral("hidden");
    // Without a dock, or with one that has no source text, the answer is a plain "shown".
    const QString place = dock ? dock->sourceText() : QString();
    return place.isEmpty() ? QStringLiteral("shown") : QStringLiteral("shown (%1)").arg(place);
}

} // namespace

// Opens the file first and loads the module second, so a bad file is reported as CannotOpen
// whatever the module's state. Each failure returns at once; the lines already written to `out`
// stay.
int KFolioTour::run(const QString& pdfPath, QTextStream& out, QTextStream& err,
                    const QString& modulePath, bool raw)
{
    KFolioMainWindow window;
    window.setInteractive(false);
    window.setRemembersRecentFiles(false);
    if (!window.openFile(pdfPath)) {
        err << "folio: " << window.lastError() << Qt::endl;
        return CannotOpen;
    }
    out << "opened " << pdfPath << ": " << window.document()->pageCount() << " pages" << Qt::endl;

    // The window reports a module that does not load on stderr itself.
    if (!window.loadModule(modulePath))
        return NoModule;

    // Without an application object there is no usage log; the tour still runs, only without the
    // event lines.
    KDcInfoC* usage =
        KCoreApplication::instance() ? KCoreApplication::instance()->getDcInfo() : nullptr;
    const int command = KActionMergePages;
    // The second round starts from the panel the first one left, so the output shows what
    // repeating the command does.
    for (int round = 0; round < 2; ++round) {
        // Events from earlier rounds stay in the list, so the count before the command marks where
        // its own begin: with 3 before and 5 after, indexes 3 and 4 are printed.
        const int before = usage ? usage->events().size() : 0;
        // A command that fails to run ends the tour with the same result as a module that did not
        // load.
        if (!window.triggerCommand(command, KFolioMainWindow::toolbarEntrance(command))) {
            err << "folio: " << window.lastError() << Qt::endl;
            return NoModule;
        }
        out << "merge panel: " << panelState(window.view()->mergePanel(), window.mergePanel())
            << Qt::endl;
        if (usage) {
            const QList<KUsageEvent> events = usage->events();
            for (int i = before; i < events.size(); ++i)
                out << "usage event: " << describe(events.at(i), raw) << Qt::endl;
        }
    }
    return Succeeded;
}
