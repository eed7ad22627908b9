// FaultShim: a preloaded library that makes reads and writes fail, for the fault tests.
//
//   LD_PRELOAD=libgridsnip_fault_shim.so GRIDSNIP_SHIM_READ_LIMIT=N ...
//
// GRIDSNIP_SHIM_READ_LIMIT: read and pread hand over N bytes in all, then fail
// with EIO. GRIDSNIP_SHIM_WRITE_LIMIT: write takes N bytes in all (standard
// error aside, so that the message gets out), then fails with ENOSPC.
// GRIDSNIP_SHIM_WRITE_LOG: the size of every write to standard output is
// appended to this file, one line each. GRIDSNIP_SHIM_SIGNAL=S: every write to
// a file other than standard output and error raises signal S after it; with
// GRIDSNIP_SHIM_SIGNAL_IN=fsync or rename, S is raised instead inside the first
// fsync of a file that is no folder, or inside the first rename, before the
// call does its work. GRIDSNIP_SHIM_FOLDER_OPEN_ERRNO=E: opening a folder
// (O_DIRECTORY) fails with errno E. GRIDSNIP_SHIM_FOLDER_SYNC_ERRNO=E: fsync of
// a folder fails with errno E. GRIDSNIP_SHIM_FILE_SYNC_FAIL=N: the Nth fsync
// of a file that is no folder (counted from 1) fails with EIO.
// GRIDSNIP_SHIM_NO_THREADS=1: no thread can be started (EAGAIN).
// GRIDSNIP_SHIM_THREAD_LOG: a line is appended to this file for every thread
// started.
// GRIDSNIP_SHIM_WORKER_NEW_LIMIT=N: operator new fails for N bytes or more on
// every thread but the main one. GRIDSNIP_SHIM_MAIN_NEW_FAIL=1: the first
// operator new of 1 MiB or more on the main thread once a thread has been
// started fails (the main thread short of memory while a worker runs).
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

long long Limit(const char* name) {
    const char* text = std::getenv(name);
    return text == nullptr ? -1 : std::atoll(text);
}

long long gRead = 0;
std::atomic<bool> gThreadStarted{false};
long long gWritten = 0;

// How much of `size` may go through: all of it, a part, or -1 for an error.
ssize_t Allowed(long long& used, long long limit, size_t size) {
    if (limit < 0) {
        return static_cast<ssize_t>(size);
    }
    if (used >= limit) {
        return -1;
    }
    const long long left = limit - used;
    return static_cast<ssize_t>(static_cast<long long>(size) < left ? static_cast<long long>(size)
                                                                    : left);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Raises GRIDSNIP_SHIM_SIGNAL once, inside the first call named by
// GRIDSNIP_SHIM_SIGNAL_IN that is `call`.
void SignalInside(const char* call) {
    static std::atomic<bool> raised{false};
    const char* in = std::getenv("GRIDSNIP_SHIM_SIGNAL_IN");
    const long long signal = Limit("GRIDSNIP_SHIM_SIGNAL");
    if (in != nullptr && std::strcmp(in, call) == 0 && signal > 0 && !raised.exchange(true)) {
        raise(static_cast<int>(signal));
    }
}

bool IsFolder(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    static const auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
    const ssize_t allowed = Allowed(gRead, Limit("GRIDSNIP_SHIM_READ_LIMIT"), size);
    if (allowed < 0) {
        errno = EIO;
        return -1;
    }
    const ssize_t n = real(fd, buffer, static_cast<size_t>(allowed));
    gRead += n > 0 ? n : 0;
    return n;
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    static const auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    const ssize_t allowed = Allowed(gRead, Limit("GRIDSNIP_SHIM_READ_LIMIT"), size);
    if (allowed < 0) {
        errno = EIO;
        return -1;
    }
    const ssize_t n = real(fd, buffer, static_cast<size_t>(allowed), offset);
    gRead += n > 0 ? n : 0;
    return n;
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
    return pread(fd, buffer, size, offset);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
    static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    static const int log = [] {
        const char* path = std::getenv("GRIDSNIP_SHIM_WRITE_LOG");
        return path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }();
    if (fd == 1 && log >= 0) {
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%zu\n", size);
        real(log, line, static_cast<size_t>(length));
    }
    const ssize_t allowed = fd == 2 ? static_cast<ssize_t>(size)
                                    : Allowed(gWritten, Limit("GRIDSNIP_SHIM_WRITE_LIMIT"), size);
    if (allowed < 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = real(fd, buffer, static_cast<size_t>(allowed));
    gWritten += n > 0 && fd != 2 ? n : 0;
    static const long long signal = Limit("GRIDSNIP_SHIM_SIGNAL");
    static const bool inside = std::getenv("GRIDSNIP_SHIM_SIGNAL_IN") != nullptr;
    if (signal > 0 && fd > 2 && !inside) {
        raise(static_cast<int>(signal));
    }
    return n;
}

extern "C" int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    static std::atomic<long long> files{0};
    if (!IsFolder(fd)) {
        SignalInside("fsync");
        if (++files == Limit("GRIDSNIP_SHIM_FILE_SYNC_FAIL")) {
            errno = EIO;
            return -1;
        }
    } else if (const long long error = Limit("GRIDSNIP_SHIM_FOLDER_SYNC_ERRNO"); error > 0) {
        errno = static_cast<int>(error);
        return -1;
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    SignalInside("rename");
    return real(from, to);
}

namespace {

int OpenWith(int (*real)(const char*, int, ...), const char* path, int flags, va_list rest) {
    // The mode is there only when a file may be made.
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
    const long long error = Limit("GRIDSNIP_SHIM_FOLDER_OPEN_ERRNO");
    if (error > 0 && (flags & O_DIRECTORY) != 0) {
        errno = static_cast<int>(error);
        return -1;
    }
    return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    static const auto real = Next<int (*)(const char*, int, ...)>("open");
    va_list rest;
    va_start(rest, flags);
    const int fd = OpenWith(real, path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    static const auto real = Next<int (*)(const char*, int, ...)>("open64");
    va_list rest;
    va_start(rest, flags);
    const int fd = OpenWith(real, path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = Next<Create>("pthread_create");
    if (Limit("GRIDSNIP_SHIM_NO_THREADS") > 0) {
        return EAGAIN;
    }
    const int started = real(thread, attributes, start, argument);
    gThreadStarted = gThreadStarted.load() || started == 0;
    if (started == 0) {
        if (const char* path = std::getenv("GRIDSNIP_SHIM_THREAD_LOG")) {
            static const auto write = Next<ssize_t (*)(int, const void*, size_t)>("write");
            const int log = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (log >= 0) {
                write(log, "thread\n", 7);
                close(log);
            }
        }
    }
    return started;
}

namespace {

// Memory from malloc, as the replaced operator delete below gives it back.
void* Allocate(std::size_t size) {
    static const long long limit = Limit("GRIDSNIP_SHIM_WORKER_NEW_LIMIT");
    static const bool mainFail = Limit("GRIDSNIP_SHIM_MAIN_NEW_FAIL") > 0;
    static bool mainFailed = false;
    const bool worker = syscall(SYS_gettid) != getpid();
    if (limit >= 0 && worker && static_cast<long long>(size) >= limit) {
        throw std::bad_alloc();
    }
    if (mainFail && !mainFailed && !worker && size >= (std::size_t{1} << 20) &&
        gThreadStarted.load()) {
        mainFailed = true;
        throw std::bad_alloc();
    }
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
