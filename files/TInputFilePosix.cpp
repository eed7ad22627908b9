// TInputFile on POSIX systems: read(2) and pread(2) on a descriptor.
#include "files/TInputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/TSystemError.h"

namespace gridsnip::detail {

TInputFile::TInputFile() : MbrIntFd(0), MbrBoolOwned(false) {
    Describe();
}

TInputFile::TInputFile(const std::string& name, bool fileOnly)
    : MbrBoolOwned(true), MbrStrName(name) {
    // O_NONBLOCK opens a FIFO without waiting for its writer; a regular
    // file's reads do not heed it.
    MbrIntFd = open(name.c_str(), O_RDONLY | O_CLOEXEC | (fileOnly ? O_NONBLOCK : 0));
    int error = errno;
    struct stat status {};
    if (MbrIntFd >= 0 && (fstat(MbrIntFd, &status) != 0 || S_ISDIR(status.st_mode))) {
        error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        close(MbrIntFd);
        MbrIntFd = -1;
    }
    if (MbrIntFd < 0) {
        throw TSystemError("Unable to open file " + name, error);
    }
    Describe();
}

TInputFile::~TInputFile() {
    if (MbrBoolOwned) {
        close(MbrIntFd);
    }
}

void TInputFile::Describe() {
    // A regular file is read from where its descriptor stands (standard input
    // may have been read from before), up to its size at this moment.
    struct stat status {};
    if (fstat(MbrIntFd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return;
    }
    const off_t at = lseek(MbrIntFd, 0, SEEK_CUR);
    if (at < 0 || at > status.st_size) {
        return;
    }
    if (!State(MbrOpened)) {
        return;
    }
    MbrBoolPositional = true;
    MbrBase = static_cast<std::uint64_t>(at);
    MbrLength = MbrOpened.MbrBytes - MbrBase;
}

namespace {

TInput::TFileId IdOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

bool TInputFile::State(TState& state) const {
    struct stat status {};
    if (fstat(MbrIntFd, &status) != 0) {
        return false;
    }
    state.MbrId = IdOf(status);
    state.MbrBytes = static_cast<std::uint64_t>(status.st_size);
    state.MbrLngModified[0] = status.st_mtim.tv_sec;
    state.MbrLngModified[1] = status.st_mtim.tv_nsec;
    state.MbrLngChanged[0] = status.st_ctim.tv_sec;
    state.MbrLngChanged[1] = status.st_ctim.tv_nsec;
    return true;
}

bool TInputFile::IdentityOf(int fd, TFileId& id) {
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        return false;
    }
    id = IdOf(status);
    return true;
}

std::string TInputFile::HostIdentity() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string identity = host;
    // Device numbers may change at a boot: the boot's own identity where the
    // system gives one.
    const int fd = open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char boot[64];
        const ssize_t n = read(fd, boot, sizeof boot);
        if (n > 0) {
            identity.append(1, ' ').append(boot, static_cast<std::size_t>(n));
        }
        close(fd);
    }
    return identity;
}

std::size_t TInputFile::Read(char* to, std::size_t size) {
    for (;;) {
        const ssize_t n = read(MbrIntFd, to, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Non-blocking input that has nothing yet: wait for more.
            pollfd ready{MbrIntFd, POLLIN, 0};
            if (poll(&ready, 1, -1) >= 0 || errno == EINTR) {
                continue;
            }
        }
        FailReadWith(errno);
    }
}

std::size_t TInputFile::ReadAt(char* to, std::size_t size, std::uint64_t offset) const {
    for (;;) {
        const ssize_t n = pread(MbrIntFd, to, size, static_cast<off_t>(MbrBase + offset));
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            FailReadWith(errno);
        }
    }
}

}  // namespace gridsnip::detail
