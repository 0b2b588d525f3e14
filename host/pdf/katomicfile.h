#pragma once

// Replacing a file only once its new content is complete and on disk.

#include "pdf_global.h"

#include <QString>

#include <functional>

class HOST_PDF_EXPORT KAtomicFile final
{
public:
    // `write` fills a new temporary file beside `target` (it may throw KFzError or
    // std::bad_alloc); the file gets the target's permissions (0644 for a new one), is flushed,
    // renamed over the target and the folder is flushed too. False with `why` on any failure:
    // then the temporary file is gone and the target untouched.
    static bool replace(const QString& target, const std::function<void(const QString& temp)>& write,
                        QString* why);

    KAtomicFile() = delete;
};
