// SPDX-License-Identifier: AGPL-3.0-or-later
// faultfs: an LD_PRELOAD library that makes file calls fail on purpose, for the tests of saving.
//
//   FOLIO_FAULT_DIR=/abs/folder       only calls on files inside this folder count (its own
//                                     descriptor, as for the folder's fsync, does not)
//   FOLIO_FAULT=CALL:ERROR:N[,...]    the N-th counted CALL fails with ERROR (ENOSPC, EIO,
//                                     EACCES, EROFS, EDQUOT, EPERM) or, with "stall", blocks
//                                     until a signal ends the process
//   FOLIO_FAULT_COUNT=/abs/file       at exit, one line "CALL COUNT" per call, so a test can pick
//                                     the first, a middle and the last one
//
// CALL is write, pwrite, fsync, fdatasync, rename (rename and renameat both count as rename) or
// close (of a descriptor open for writing). A failing close still closes the descriptor, as
// close(2) does.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

enum Call { CallWrite, CallPwrite, CallFsync, CallFdatasync, CallRename, CallClose, CallCount };
static const char* const callNames[CallCount] = {"write",     "pwrite", "fsync",
                                                 "fdatasync", "rename", "close"};

#define MAX_FAULTS 8
struct Fault
{
    int call;
    int error; // 0: stall
    long nth;
};

static struct Fault faults[MAX_FAULTS];
static int faultCount;
static char folder[PATH_MAX];
static size_t folderLength;
static atomic_long counts[CallCount];

static ssize_t (*realWrite)(int, const void*, size_t);
static ssize_t (*realPwrite)(int, const void*, size_t, off_t);
static int (*realFsync)(int);
static int (*realFdatasync)(int);
static int (*realRename)(const char*, const char*);
static int (*realRenameat)(int, const char*, int, const char*);
static int (*realClose)(int);

static int errorNamed(const char* name)
{
    static const struct
    {
        const char* name;
        int value;
    } errors[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EACCES", EACCES},
                  {"EROFS", EROFS},   {"EDQUOT", EDQUOT}, {"EPERM", EPERM}};
    for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i) {
        if (!strcmp(name, errors[i].name))
            return errors[i].value;
    }
    return -1;
}

static void parseFaults(const char* spec)
{
    char copy[1024];
    snprintf(copy, sizeof copy, "%s", spec);
    char* save = NULL;
    for (char* item = strtok_r(copy, ",", &save); item && faultCount < MAX_FAULTS;
         item = strtok_r(NULL, ",", &save)) {
        char* second = strchr(item, ':');
        char* third = second ? strchr(second + 1, ':') : NULL;
        if (!third)
            continue;
        *second++ = '\0';
        *third++ = '\0';
        struct Fault f = {-1, 0, atol(third)};
        for (int c = 0; c < CallCount; ++c) {
            if (!strcmp(item, callNames[c]))
                f.call = c;
        }
        f.error = strcmp(second, "stall") ? errorNamed(second) : 0;
        if (f.call >= 0 && f.error >= 0 && f.nth > 0)
            faults[faultCount++] = f;
    }
}

// Also called by the first call that comes before the constructor ran.
static void resolve(void)
{
    realWrite = dlsym(RTLD_NEXT, "write");
    realPwrite = dlsym(RTLD_NEXT, "pwrite");
    realFsync = dlsym(RTLD_NEXT, "fsync");
    realFdatasync = dlsym(RTLD_NEXT, "fdatasync");
    realRename = dlsym(RTLD_NEXT, "rename");
    realRenameat = dlsym(RTLD_NEXT, "renameat");
    realClose = dlsym(RTLD_NEXT, "close");
}

__attribute__((constructor)) static void setUp(void)
{
    if (!realClose)
        resolve();
    const char* dir = getenv("FOLIO_FAULT_DIR");
    if (dir && *dir && strlen(dir) + 2 < sizeof folder) {
        snprintf(folder, sizeof folder, "%s", dir);
        folderLength = strlen(folder);
        while (folderLength > 1 && folder[folderLength - 1] == '/')
            folder[--folderLength] = '\0';
    }
    const char* spec = getenv("FOLIO_FAULT");
    if (spec)
        parseFaults(spec);
}

__attribute__((destructor)) static void writeCounts(void)
{
    const char* path = getenv("FOLIO_FAULT_COUNT");
    if (!path || !*path || !realWrite)
        return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[64];
    for (int c = 0; c < CallCount; ++c) {
        const int n =
            snprintf(line, sizeof line, "%s %ld\n", callNames[c], atomic_load(&counts[c]));
        realWrite(fd, line, (size_t)n);
    }
    realClose(fd);
}

// A process that ends through _exit or _Exit runs no destructor: the counts are written first.
void _exit(int status)
{
    writeCounts();
    for (;;)
        syscall(SYS_exit_group, status);
}

void _Exit(int status)
{
    _exit(status);
}

static int inFolder(const char* path)
{
    return folderLength > 0 && !strncmp(path, folder, folderLength) && path[folderLength] == '/';
}

static int fdInFolder(int fd)
{
    if (fd < 0 || folderLength == 0)
        return 0;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = '\0';
    return inFolder(path);
}

// An absolute form of `path` as seen from `dirfd`.
static int pathInFolder(int dirfd, const char* path)
{
    if (!path || folderLength == 0)
        return 0;
    if (path[0] == '/')
        return inFolder(path);
    char base[PATH_MAX], full[PATH_MAX * 2];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return 0;
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n <= 0)
            return 0;
        base[n] = '\0';
    }
    if ((size_t)snprintf(full, sizeof full, "%s/%s", base, path) >= sizeof full)
        return 0;
    return inFolder(full);
}

// Counts one call on a file in the folder; 0 to go on, or the error to fail it with.
static int countCall(int call)
{
    const long n = atomic_fetch_add(&counts[call], 1) + 1;
    for (int i = 0; i < faultCount; ++i) {
        if (faults[i].call == call && faults[i].nth == n) {
            if (faults[i].error == 0) {
                for (;;)
                    pause();
            }
            return faults[i].error;
        }
    }
    return 0;
}

ssize_t write(int fd, const void* data, size_t size)
{
    if (!realClose)
        resolve();
    if (fd > 2 && fdInFolder(fd)) {
        const int error = countCall(CallWrite);
        if (error) {
            errno = error;
            return -1;
        }
    }
    return realWrite(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    if (!realClose)
        resolve();
    if (fd > 2 && fdInFolder(fd)) {
        const int error = countCall(CallPwrite);
        if (error) {
            errno = error;
            return -1;
        }
    }
    return realPwrite(fd, data, size, offset);
}

int fsync(int fd)
{
    if (!realClose)
        resolve();
    if (fdInFolder(fd)) {
        const int error = countCall(CallFsync);
        if (error) {
            errno = error;
            return -1;
        }
    }
    return realFsync(fd);
}

int fdatasync(int fd)
{
    if (!realClose)
        resolve();
    if (fdInFolder(fd)) {
        const int error = countCall(CallFdatasync);
        if (error) {
            errno = error;
            return -1;
        }
    }
    return realFdatasync(fd);
}

int rename(const char* from, const char* to)
{
    if (!realClose)
        resolve();
    if (pathInFolder(AT_FDCWD, from) || pathInFolder(AT_FDCWD, to)) {
        const int error = countCall(CallRename);
        if (error) {
            errno = error;
            return -1;
        }
    }
    return realRename(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    if (!realClose)
        resolve();
    if (pathInFolder(fromDir, from) || pathInFolder(toDir, to)) {
        const int error = countCall(CallRename);
        if (error) {
            errno = error;
            return -1;
        }
    }
    return realRenameat(fromDir, from, toDir, to);
}

int close(int fd)
{
    if (!realClose)
        resolve();
    // Only a descriptor open for writing can lose a write at its close; reading the saved file
    // back opens and closes others.
    const int flags = fd > 2 ? fcntl(fd, F_GETFL) : -1;
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && fdInFolder(fd)) {
        const int error = countCall(CallClose);
        if (error) {
            realClose(fd);
            errno = error;
            return -1;
        }
    }
    return realClose(fd);
}
