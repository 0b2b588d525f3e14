// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Replacing a file only once its new content is complete and on disk.
//
// The new content goes to a temporary file beside the target, named ".folio-<pid>-XXXXXX.tmp"
// whatever the target's name (so any valid target name works), locked (flock) while its save
// lives. A save also removes the leftovers of saves that were killed in the same folder.

#include "pdf_global.h"

#include <QString>

#include <functional>

class HOST_PDF_EXPORT KAtomicFile final
{
public:
    struct Options
    {
        // Replace a target without write permission (the user said so).
        bool overwriteReadOnly = false;
    };
    enum class Failure { None, ReadOnlyTarget, NotRegularFile, Other };

    // `write` fills a new temporary file beside `target` (it may throw KFzError or
    // std::bad_alloc). The file then gets the target's mode, owner and group (where permitted;
    // 0666 less the umask for a new target), is flushed to disk and renamed over the target,
    // and the folder is flushed too. A symbolic link is followed: the file it points to is
    // replaced and the link stays. A target that is not a regular file is refused, and so is a
    // read-only one unless the options allow it.
    // False with `why` (one line naming the target, never the temporary file) on any failure:
    // then the temporary file is gone and the target untouched.
    static bool replace(const QString& target,
                        const std::function<void(const QString& temp)>& write, QString* why,
                        const Options& options, Failure* failure = nullptr);
    static bool replace(const QString& target,
                        const std::function<void(const QString& temp)>& write, QString* why)
    {
        return replace(target, write, why, Options());
    }

    // Whether both names lead to one existing file (device and inode: through symbolic and hard
    // links too). False when either cannot be looked at.
    static bool isSameFile(const QString& a, const QString& b);

    // Whether `fileName` is the name of one of these temporary files.
    static bool isTemporaryName(const QString& fileName);
    // Removes from `folder` the temporary files of saves that are no longer running: those no
    // process holds locked, whose process is gone (or that are older than a day). Answers how
    // many were removed. replace() calls it for the target's folder.
    static int removeLeftovers(const QString& folder);

    // Makes SIGTERM, SIGINT and SIGHUP remove the live temporary files before the process ends
    // with the signal as before. Call once, early in main(); signals that are ignored stay so.
    static void installSignalCleanup();

    KAtomicFile() = delete;
};
