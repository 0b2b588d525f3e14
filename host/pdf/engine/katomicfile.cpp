// SPDX-License-Identifier: AGPL-3.0-or-later
#include "katomicfile.h"

#include "kfzerror.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// A save's temporary file is locked (flock) from its creation until it is renamed or removed,
// so a leftover is a temporary file nobody holds locked. The lock comes a moment after the file
// exists; in that moment its process is alive, which is why a leftover also needs a process that
// is gone (or a day of age): then no live save's file is ever removed, whoever runs it.

namespace {

QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(::strerror(error));
}

// The live temporary files, for the signal handler: plain characters in static storage, each
// slot published by an atomic state (free, being filled, live), so the handler reads no
// memory that is being changed or freed.
constexpr int kSlots = 32;
constexpr std::size_t kSlotPath = 4096;
struct LiveSlot
{
    std::atomic<int> state{0};
    char path[kSlotPath];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free state");
LiveSlot g_live[kSlots];
enum SlotState { SlotFree = 0, SlotFilling = 1, SlotLive = 2 };

int registerLive(const QByteArray& path)
{
    if (std::size_t(path.size()) >= kSlotPath)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = SlotFree;
        if (g_live[i].state.compare_exchange_strong(expected, SlotFilling)) {
            std::memcpy(g_live[i].path, path.constData(), std::size_t(path.size()) + 1);
            g_live[i].state.store(SlotLive);
            return i;
        }
    }
    return -1; // not covered by the signal cleanup; the next save removes it
}

void unregisterLive(int slot)
{
    if (slot >= 0) {
        g_live[slot].state.store(SlotFilling);
        g_live[slot].state.store(SlotFree);
    }
}

extern "C" void removeLiveAndDie(int signal)
{
    for (LiveSlot& slot : g_live) {
        if (slot.state.load() == SlotLive)
            ::unlink(slot.path);
    }
    // Installed with SA_RESETHAND | SA_NODEFER: the default action ends the process here.
    ::raise(signal);
}

// The process's umask, read without changing it (umask(2) would, for every thread).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 022;
}

// The file `path` names after following symbolic links (which may not exist yet); false after
// too many links.
bool followLinks(QByteArray path, QByteArray* resolved)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *resolved = path;
            return true;
        }
        QByteArray link(int(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
        const ssize_t n = ::readlink(path.constData(), link.data(), std::size_t(link.size()));
        if (n < 0 || n >= link.size()) {
            *resolved = path;
            return true; // changed under us: the checks below look at what is there
        }
        link.truncate(int(n));
        if (!link.startsWith('/'))
            link = path.left(path.lastIndexOf('/') + 1) + link;
        path = link;
    }
    return false;
}

bool isWritable(const QByteArray& path, const struct stat& st)
{
    // The mode bits too: root may write anything, but a file without any write bit was meant
    // to stay as it is.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::access(path.constData(), W_OK) == 0;
}

void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // the data is on disk already; only the rename's durability is at stake
        ::close(fd);
    }
}

// One save's temporary file: created and locked in the target's folder, removed on every path
// but a successful rename.
class Temporary final
{
public:
    ~Temporary() { discard(); }

    bool create(const QByteArray& folder, QString* why)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            QByteArray pattern =
                folder + "/.folio-" + QByteArray::number(qint64(::getpid())) + "-XXXXXX.tmp";
            const int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
            if (fd < 0) {
                *why = QStringLiteral("cannot create a file in %1: %2")
                           .arg(QFile::decodeName(folder), systemError());
                return false;
            }
            m_fd = fd;
            m_path = pattern;
            m_slot = registerLive(m_path);
            // Where a file system has no locks the process id alone keeps cleaners away. A
            // cleaner that saw the file before the lock may have removed it: start again.
            ::flock(fd, LOCK_EX);
            struct stat mine, named;
            if (::fstat(fd, &mine) == 0 && ::lstat(m_path.constData(), &named) == 0 &&
                mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
                return true;
            discard();
        }
        *why = QStringLiteral("cannot create a file in %1").arg(QFile::decodeName(folder));
        return false;
    }

    const QByteArray& path() const { return m_path; }

    // Mode and owner, then the content to disk, then the descriptor closed: any failure here
    // is a save that did not happen.
    bool finish(mode_t mode, const struct stat* owner, QString* why)
    {
        if (owner && (owner->st_uid != ::geteuid() || owner->st_gid != ::getegid()) &&
            ::fchown(m_fd, owner->st_uid, owner->st_gid) != 0 && errno != EPERM) {
            *why = QStringLiteral("cannot set its owner: %1").arg(systemError());
            return false;
        }
        if (::fchmod(m_fd, mode) != 0) {
            *why = QStringLiteral("cannot set its permissions: %1").arg(systemError());
            return false;
        }
        if (::fsync(m_fd) != 0) {
            *why = QStringLiteral("cannot write it to disk: %1").arg(systemError());
            return false;
        }
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            *why = QStringLiteral("cannot write it to disk: %1").arg(systemError());
            return false;
        }
        return true;
    }

    bool renameOver(const QByteArray& target, QString* why)
    {
        if (::rename(m_path.constData(), target.constData()) != 0) {
            *why = QStringLiteral("cannot replace it: %1").arg(systemError());
            return false;
        }
        unregisterLive(m_slot);
        m_slot = -1;
        m_path.clear();
        return true;
    }

private:
    void discard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
        m_path.clear();
        unregisterLive(m_slot);
        m_slot = -1;
    }

    int m_fd = -1;
    QByteArray m_path;
    int m_slot = -1;
};

} // namespace

bool KAtomicFile::isSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat sa;
    struct stat sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool KAtomicFile::isTemporaryName(const QString& fileName)
{
    static const QRegularExpression name(QStringLiteral("^\\.folio-[0-9]+-[A-Za-z0-9]{6}\\.tmp$"));
    return name.match(fileName).hasMatch();
}

int KAtomicFile::removeLeftovers(const QString& folder)
{
    const QByteArray dirName = QFile::encodeName(folder);
    DIR* dir = ::opendir(dirName.constData());
    if (!dir)
        return 0;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!isTemporaryName(name))
            continue;
        const QByteArray path = dirName + '/' + entry->d_name;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const pid_t pid = pid_t(name.section(QLatin1Char('-'), 1, 1).toLongLong());
        // kill(pid, 0) fails with EPERM for another user's live process: that one stays.
        const bool gone = pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
        const bool old = now - qint64(st.st_mtime) > 24 * 3600;
        if (!gone && !old)
            continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

void KAtomicFile::installSignalCleanup()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current;
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue; // ignored (nohup) or someone else's: left alone
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removeLiveAndDie;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(signal, &action, nullptr);
    }
}

bool KAtomicFile::replace(const QString& target, const std::function<void(const QString&)>& write,
                          QString* why, const Options& options, Failure* failure)
{
    const QString name = QFileInfo(target).fileName();
    const auto fail = [&](Failure kind, const QString& reason) {
        if (failure)
            *failure = kind;
        *why = reason;
        return false;
    };
    if (failure)
        *failure = Failure::None;

    QByteArray file;
    if (!followLinks(QFile::encodeName(QFileInfo(target).absoluteFilePath()), &file))
        return fail(Failure::Other, QStringLiteral("too many levels of symbolic links"));
    const QString folderPath = QFileInfo(QFile::decodeName(file)).absolutePath();
    if (!QFileInfo(folderPath).isDir())
        return fail(Failure::Other, QStringLiteral("the folder %1 does not exist").arg(folderPath));
    const QByteArray folder = QFile::encodeName(folderPath);

    struct stat st;
    const bool exists = ::stat(file.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return fail(Failure::Other, systemError());
    if (exists && !S_ISREG(st.st_mode))
        return fail(Failure::NotRegularFile, QStringLiteral("%1 is not a regular file").arg(name));
    if (exists && !options.overwriteReadOnly && !isWritable(file, st))
        return fail(Failure::ReadOnlyTarget, QStringLiteral("%1 is read-only").arg(name));
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());

    removeLeftovers(folderPath);
    Temporary temp;
    QString reason;
    if (!temp.create(folder, &reason))
        return fail(Failure::Other, reason);
    const QString tempPath = QFile::decodeName(temp.path());
    // The temporary file means nothing to the user: messages name the target.
    const auto failWriting = [&](QString message) {
        message.replace(tempPath, target);
        message.replace(QFileInfo(tempPath).fileName(), name);
        return fail(Failure::Other, message);
    };
    try {
        write(tempPath);
    } catch (const KFzError& e) {
        return failWriting(e.message());
    } catch (const std::bad_alloc&) {
        return failWriting(QStringLiteral("out of memory"));
    }
    if (!temp.finish(mode, exists ? &st : nullptr, &reason) || !temp.renameOver(file, &reason))
        return failWriting(reason);
    syncFolder(folder);
    return true;
}
