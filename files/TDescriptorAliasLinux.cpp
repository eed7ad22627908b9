// TDescriptorAlias: whether a name reaches its file through a descriptor of a process.
#include "files/TDescriptorAlias.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace gridsnip::detail::TDescriptorAlias {

namespace {

// A process's descriptor folder: /proc/N/fd or /proc/N/task/M/fd.
bool IsDescriptorFolder(const std::string& folder) {
    const std::string start = "/proc/", end = "/fd";
    return folder.size() > start.size() + end.size() &&
           folder.compare(0, start.size(), start) == 0 &&
           folder.compare(folder.size() - end.size(), end.size(), end) == 0;
}

// Without openat2 (kernels before 5.6, and qemu-user, which does not pass it
// on): the name's links followed by hand, each judged by the folder it lies
// in once that folder's own links are resolved (/dev/fd and /proc/self lead
// to /proc/N/fd).
bool ThroughByHand(std::string path) {
    std::vector<char> text(PATH_MAX + 1);
    for (int links = 0; links < 40; ++links) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return false;
        }
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : path.substr(0, slash);
        const std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr),
                                                               &std::free);
        if (real && IsDescriptorFolder(real.get())) {
            return true;
        }
        const ssize_t n = readlink(path.c_str(), text.data(), text.size() - 1);
        if (n <= 0) {
            return false;
        }
        const std::string target(text.data(), static_cast<std::size_t>(n));
        path = target[0] == '/' ? target : folder + "/" + target;
    }
    return false;
}

}  // namespace

bool Through(const std::string& name) {
    // The kernel refuses to pass a descriptor's link (a "magic link" under
    // /proc) when asked to: the name opens without that, or it is an alias.
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, name.c_str(), &how, sizeof how);
    if (fd >= 0) {
        close(static_cast<int>(fd));
        return false;
    }
    if (errno == ENOSYS) {
        return ThroughByHand(name);
    }
    return errno == ELOOP;
}

}  // namespace gridsnip::detail::TDescriptorAlias
