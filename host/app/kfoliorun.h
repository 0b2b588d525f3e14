// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// folio run ACTION [options] IN.pdf -o OUT.pdf: one page command, headless, through the module's
// real dialogs. A KFolioHost without a window opens IN, takes the selection from --pages, calls
// the module's trigger with the action and answers the dialogs the module opens as the action's
// row says (by their qtspyName, through KModalDialogHelper); a message dialog that refuses ends
// the run. Every action is one row of a table in the .cpp, and every run one path: parse,
// open, trigger, judge, write. OUT is written
// atomically, as a full compact file, or with --incremental as IN's bytes plus one update
// (the document then works on a copy of IN beside OUT). IN is only read, and never is OUT (the
// same file, through any name, is refused). An encrypted IN opens with --password or
// --password-file; the password stays in memory. A file MuPDF had to repair is processed with
// a warning, or refused with --strict. A read-only OUT is replaced only with --force.
//
// Exit status: Succeeded, or one line on stderr and one of the failures below; on a failure
// nothing is written. Needs a KxApplication; works on the offscreen platform.

#include <QString>
#include <QStringList>
#include <QVector>

class QTextStream;

class KFolioRun final
{
public:
    enum Result {
        Succeeded = 0,
        BadUsage = 1,    // unknown action or option, missing argument, bad range
        CannotOpen = 2,  // IN (or a file to merge) cannot be opened
        CannotWrite = 3, // OUT's folder is missing, or OUT cannot be written
        Refused = 4,     // the command refused, failed or was cancelled
        NoModule = 5,    // the page-commands module cannot be loaded
        NoPassword = 6,  // IN needs a password that was not given, or the one given is
                         // wrong; or a file to merge needs one
    };

    // `arguments` are those after "run". Progress and failures go to `err`, results to `out`.
    // With `exitWhenDone` (the process runs this one command) a run that wrote its output ends
    // the process once everything is flushed, leaving its memory to the system; not under
    // AddressSanitizer, whose leak check runs at a normal exit.
    static int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
                   bool exitWhenDone = false);

    // "1,3,5-9" (one-based, as the page dialogs accept it) as zero-based ascending pages of a
    // document of `pageCount` pages; false with `error` on a bad range.
    static bool parsePages(const QString& text, int pageCount, QVector<int>* pages, QString* error);

    // The text `folio run --help` prints.
    static QString helpText();

    KFolioRun() = delete;
};
