/*
 * Writes new content to a temporary file in the target's folder and then renames it over the
 * target, so a reader sees either the old file or the complete new one. The order matters: the
 * content is flushed before the rename, and the folder after it. A failure up to and including the
 * rename ends with an error text in the caller's string.
 */
#include "katomicfile.h"

#include "kfzerror.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so call it before another system call can overwrite it.
QString systemError() { return QString::fromLocal8Bit(::strerror(errno)); }

// Makes the rename durable.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool KAtomicFile::replace(const QString& target, const std::function<void(const QString&)>& write,
                          QString* why)
{
    const QFileInfo info(target);
    if (!QFileInfo(info.absolutePath()).isDir()) {
        *why = QStringLiteral("the folder %1 does not exist").arg(info.absolutePath());
        return false;
    }
    // rename() cannot cross file systems, hence a temporary file in the same folder.
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray pattern = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        *why = systemError();
        return false;
    }
    struct stat st;
    // mkstemp creates the file as 0600, so the mode is set explicitly.
    const mode_t mode = ::stat(QFile::encodeName(target).constData(), &st) == 0
                            ? (st.st_mode & 07777)
                            : mode_t(0644);
    ::fchmod(fd, mode);
    ::close(fd);

    const auto failed = [&](const QString& reason) {
        ::unlink(pattern.constData());
        *why = reason;
        return false;
    };
    try {
        write(QFile::decodeName(pattern));
    } catch (const KFzError& e) {
        return failed(e.message());
    } catch (const std::bad_alloc&) {
        return failed(QStringLiteral("out of memory"));
    }
    const int sync = ::open(pattern.constData(), O_RDONLY);
    if (sync < 0 || ::fsync(sync) != 0) {
        // Taken before close(), which may change errno.
        const QString reason = systemError();
        if (sync >= 0)
            ::close(sync);
        return failed(reason);
    }
    ::close(sync);
    if (::rename(pattern.constData(), QFile::encodeName(target).constData()) != 0)
        return failed(systemError());
    syncFolder(folder);
    return true;
}
