// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfileoutput.h"

#include "kfzerror.h"

#include <QFile>

#include <mupdf/fitz.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// What MuPDF buffers before each write(2).
constexpr int kBufferSize = 64 * 1024;

// Returns the descriptor, or -1 with errno set for the caller to turn into its own kind of error.
// An existing file is emptied right here, before any byte is written; 0666 (less the umask)
// matters only for a file that gets created.
int openForWriting(const char* path)
{
    int fd;
    do {
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// All of `size` bytes, in pieces of at most kBufferSize * 4, or -1 with errno. A write that
// makes no progress is a full disk.
int writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // Each pass asks for at most 256 KB, and a short write just moves `data` on: 600 KB goes
        // out as 256, 256 and 88 KB if each call takes all it is offered.
        const ssize_t n = ::write(fd, data, std::min(size, std::size_t(kBufferSize) * 4));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, yet the callers build their message from it.
            if (n == 0)
                errno = ENOSPC;
            return -1;
        }
        data += n;
        size -= std::size_t(n);
    }
    return 0;
}

// State behind one fz_output, freed by fileDrop. `fd` is -1 while nothing is open, and `path` is a
// copy of its own because fileAsStream needs the name later.
struct FileState
{
    int fd;
    char* path;
};

void fileWrite(fz_context* ctx, void* opaque, const void* data, size_t n)
{
    auto* s = static_cast<FileState*>(opaque);
    if (writeAll(s->fd, static_cast<const char*>(data), n) != 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "%s", std::strerror(errno));
}

void fileSeek(fz_context* ctx, void* opaque, int64_t offset, int whence)
{
    auto* s = static_cast<FileState*>(opaque);
    if (::lseek(s->fd, off_t(offset), whence) < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "%s", std::strerror(errno));
}

// Counts only what has reached the descriptor; MuPDF adds the bytes still in its buffer itself.
int64_t fileTell(fz_context* ctx, void* opaque)
{
    auto* s = static_cast<FileState*>(opaque);
    const off_t at = ::lseek(s->fd, 0, SEEK_CUR);
    if (at < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "%s", std::strerror(errno));
    return int64_t(at);
}

// Cuts the file at the current position. ftruncate does not move that position, so the next write
// continues at the new end.
void fileTruncate(fz_context* ctx, void* opaque)
{
    auto* s = static_cast<FileState*>(opaque);
    const off_t at = ::lseek(s->fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(s->fd, at) != 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "%s", std::strerror(errno));
}

// Reading back what was written so far (MuPDF's writer does for some layouts).
fz_stream* fileAsStream(fz_context* ctx, void* opaque)
{
    // Opening by name gives the reader its own file position, so reading does not move the one
    // used for writing.
    return fz_open_file(ctx, static_cast<FileState*>(opaque)->path);
}

// fz_close_output has flushed the buffer: only the descriptor is left. A failing close can be
// the first report of a write that did not reach the disk.
void fileClose(fz_context* ctx, void* opaque)
{
    auto* s = static_cast<FileState*>(opaque);
    const int fd = s->fd;
    // Cleared before closing: fileDrop still runs after a throw here, and must not close a number
    // that may by then belong to another file.
    s->fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fz_throw(ctx, FZ_ERROR_GENERIC, "%s", std::strerror(errno));
}

void fileDrop(fz_context* ctx, void* opaque)
{
    auto* s = static_cast<FileState*>(opaque);
    if (s->fd >= 0)
        ::close(s->fd);
    fz_free(ctx, s->path);
    fz_free(ctx, s);
}

} // namespace

fz_output* KFileOutput::open(fz_context* ctx, const char* path)
{
    FileState* state = fz_malloc_struct(ctx, FileState);
    // The struct comes zeroed, and 0 is a valid descriptor that fileDrop would close if the copy
    // of the path failed.
    state->fd = -1;
    fz_output* out = nullptr;
    fz_try(ctx)
    {
        state->path = fz_strdup(ctx, path);
        state->fd = openForWriting(path);
        if (state->fd < 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "%s", std::strerror(errno));
        out = fz_new_output(ctx, kBufferSize, state, fileWrite, fileClose, fileDrop);
    }
    fz_catch(ctx)
    {
        fileDrop(ctx, state);
        fz_rethrow(ctx);
    }
    out->seek = fileSeek;
    out->tell = fileTell;
    out->truncate = fileTruncate;
    out->as_stream = fileAsStream;
    return out;
}

void KFileOutput::writeFile(const QString& path, const char* data, std::size_t size)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = openForWriting(name.constData());
    if (fd < 0)
        throw KFzError(FZ_ERROR_GENERIC, std::strerror(errno));
    if (writeAll(fd, data, size) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw KFzError(FZ_ERROR_GENERIC, std::strerror(error));
    }
    if (::close(fd) != 0 && errno != EINTR)
        throw KFzError(FZ_ERROR_GENERIC, std::strerror(errno));
}

namespace {
// Large pieces of the source are written straight through; small ones gather first.
constexpr std::size_t kStreamBuffer = 256 * 1024;
} // namespace

KFileStream::KFileStream(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    m_fd = openForWriting(name.constData());
    if (m_fd < 0)
        throw KFzError(FZ_ERROR_GENERIC, std::strerror(errno));
    m_buffer.reserve(kStreamBuffer);
}

KFileStream::~KFileStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Flushing before a piece that does not fit keeps the bytes in order. With 200 KB buffered, a
// piece of 100 KB is buffered after the flush, while one of 300 KB goes straight to the file.
void KFileStream::append(const char* data, std::size_t size)
{
    m_offset += size;
    if (m_buffer.size() + size <= kStreamBuffer) {
        m_buffer.append(data, size);
        return;
    }
    flush();
    if (size < kStreamBuffer) {
        m_buffer.append(data, size);
    } else if (writeAll(m_fd, data, size) != 0) {
        throw KFzError(FZ_ERROR_GENERIC, std::strerror(errno));
    }
}

void KFileStream::flush()
{
    // Tested before the empty buffer, so that a second close() throws here instead of closing -1.
    if (m_fd < 0)
        throw KFzError(FZ_ERROR_GENERIC, "the file is closed");
    if (m_buffer.empty())
        return;
    if (writeAll(m_fd, m_buffer.data(), m_buffer.size()) != 0)
        throw KFzError(FZ_ERROR_GENERIC, std::strerror(errno));
    m_buffer.clear();
}

void KFileStream::close()
{
    // If this throws, `m_fd` is still set and the destructor closes it.
    flush();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        throw KFzError(FZ_ERROR_GENERIC, std::strerror(errno));
}
