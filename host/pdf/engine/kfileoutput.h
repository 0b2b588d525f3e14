// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// Output files written with plain POSIX calls: every byte goes through write(2) and every
// descriptor is closed with close(2), each result checked, so that a full disk or a failing
// device ends the save with an error instead of a short file (and a fault-injection layer in
// front of the C library sees every call). Internal to this library.

#include <QString>

#include <cstddef>
#include <string>

struct fz_context;
struct fz_output;

class KFileOutput final
{
public:
    // Opens `path` for writing (truncated; created when missing, an existing file keeps its mode
    // and owner) as a buffered, seekable fz_output. fz_close_output writes what is buffered and
    // closes the descriptor, and throws when either fails; fz_drop_output of an output not
    // closed just closes it. Call inside fz_try: failures are MuPDF errors.
    static fz_output* open(fz_context* ctx, const char* path);

    // Writes `size` bytes at `data` into `path` (created or truncated) and closes it. Throws
    // KFzError on failure.
    static void writeFile(const QString& path, const char* data, std::size_t size);

    KFileOutput() = delete;
};

// A file written in pieces from C++ (no MuPDF call): what is appended is buffered and written
// with the same checked calls, at the latest by flush() or close(). Every failure throws
// KFzError; a stream dropped unclosed just closes its descriptor.
class KFileStream final
{
public:
    explicit KFileStream(const QString& path); // created or truncated
    ~KFileStream();
    KFileStream(const KFileStream&) = delete;
    KFileStream& operator=(const KFileStream&) = delete;

    void append(const char* data, std::size_t size);
    void append(const std::string& text) { append(text.data(), text.size()); }
    // Bytes appended so far: the offset of the next one in the file.
    unsigned long long offset() const { return m_offset; }
    void flush();
    void close();

private:
    int m_fd;
    unsigned long long m_offset = 0;
    std::string m_buffer;
};
