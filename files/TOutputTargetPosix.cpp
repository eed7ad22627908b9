// TOutputTarget on POSIX systems: opened through the kernel, links followed only where it followed
// them.
#include "files/TOutputTarget.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/TDescriptorAlias.h"
#include "files/TStandardStreams.h"

namespace gridsnip::detail {

namespace {

// The folder part of a path, with its slash ("" for a bare name).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The end of a chain of symbolic links, followed by hand (realpath refuses a
// link whose file does not exist yet). Only a path the kernel has just
// followed itself is followed here: the constructor checks that first.
struct TLinkChain {
    std::string MbrStrEnd;
    bool MbrBoolLoop = false;  // more than 40 links, as the system counts
};

TLinkChain FollowLinks(std::string path) {
    TLinkChain chain;
    std::vector<char> text(PATH_MAX + 1);
    for (int links = 0;; ++links) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            break;
        }
        const ssize_t n = readlink(path.c_str(), text.data(), text.size() - 1);
        if (n <= 0) {
            break;
        }
        if (links == 40) {
            chain.MbrBoolLoop = true;
            break;
        }
        const std::string target(text.data(), static_cast<std::size_t>(n));
        path = target[0] == '/' ? target : FolderOf(path) + target;
    }
    chain.MbrStrEnd = path;
    return chain;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether descriptor `fd` is open on the file `status` describes.
bool OpenOn(int fd, const struct stat& status) {
    struct stat other {};
    return fd >= 0 && fstat(fd, &other) == 0 && SameFile(other, status);
}

// The process's umask, which can only be read by setting it.
mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

void TOutputTarget::Open(const TInput::TFileId* input) {
    const std::string& name = MbrStrName;
    if (name.empty()) {
        FailOpen(ENOENT);  // no file has an empty name
    }
    struct stat status {};
    if (lstat(name.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            FailOpen(errno);
        }
        // A name that bears nothing is renamed over as it is: a rename never
        // follows a link, so a link that appears meanwhile is replaced.
        return;
    }
    // Something bears the name (a file, or a link, perhaps to a file still to
    // be made): the kernel resolves it, so its permission and link checks
    // apply (another user's link, file or FIFO in a sticky folder, under
    // fs.protected_symlinks, _regular and _fifos), and what it opens is what
    // is judged. Opened for writing, never truncated here; a FIFO waits for
    // its reader.
    const bool linkToNothing = stat(name.c_str(), &status) != 0;
    if (linkToNothing && errno != ENOENT) {
        FailOpen(errno);
    }
    MbrIntFd =
        open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666 & ~CurrentUmask());
    if (MbrIntFd < 0 || fstat(MbrIntFd, &status) != 0) {
        FailOpen(errno);
    }
    // The stand-in of a closed standard stream is no output. Where several
    // standard streams hold the file, an output stream is preferred.
    int standard = -1;
    for (int standardFd = 0; standardFd < 3; ++standardFd) {
        if (OpenOn(standardFd, status)) {
            if (TStandardStreams::IsStandIn(standardFd)) {
                FailOpen(EBADF);  // the stream was closed
            }
            standard = standardFd;
        }
    }
    // The input is never written in place, nor through a descriptor's alias:
    // only replaced whole, by its own name or by a link.
    const bool regular = S_ISREG(status.st_mode);
    if (IsInput(MbrIntFd, input) &&
        (!regular || standard >= 0 || TDescriptorAlias::Through(name))) {
        FailOpen(0);
    }
    if (standard > 0 && regular) {
        // The file behind standard output or error (/dev/stdout): written
        // through that stream, at its place, appending where it appends.
        close(MbrIntFd);
        MbrIntFd = dup(standard);
        if (MbrIntFd < 0) {
            FailOpen(errno);
        }
        MbrBoolInPlace = true;
        return;
    }
    if (!regular || standard == 0) {
        // A FIFO, a device, or the file behind standard input: written in
        // place, emptied first.
        if (regular && ftruncate(MbrIntFd, 0) != 0) {
            FailOpen(errno);
        }
        MbrBoolInPlace = true;
        return;
    }
    close(MbrIntFd);
    MbrIntFd = -1;
    // A regular file: replaced by rename. The links are followed by hand to
    // find the file to rename over (the link stays, the file it points to gets
    // the window); the kernel has just followed the same links, and the file
    // found must be the one it opened.
    const TLinkChain chain = FollowLinks(name);
    if (chain.MbrBoolLoop) {
        FailOpen(ELOOP);
    }
    struct stat found {};
    if (lstat(chain.MbrStrEnd.c_str(), &found) != 0 || !SameFile(found, status)) {
        FailOpen(0);  // not the file the kernel opened
    }
    MbrStrPath = chain.MbrStrEnd;
    MbrBoolExisted = !linkToNothing;
    MbrStatus = status;
    if (linkToNothing) {
        // Made empty through a link just now: removed again on failure.
        MbrStrCreated = MbrStrPath;
    }
}

TOutputTarget::~TOutputTarget() {
    if (MbrIntFd >= 0) {
        close(MbrIntFd);
    }
    // A file made empty through a link for this run, and not filled, goes again.
    struct stat status {};
    if (!MbrStrCreated.empty() && lstat(MbrStrCreated.c_str(), &status) == 0 &&
        SameFile(status, MbrStatus) && status.st_size == 0) {
        unlink(MbrStrCreated.c_str());
    }
}

int TOutputTarget::Dress(int fd) const {
    if (MbrBoolExisted) {
        // Owner first: a change of owner clears the set-id bits set below.
        [[maybe_unused]] const int kept = fchown(fd, MbrStatus.st_uid, MbrStatus.st_gid);
    }
    const mode_t mode = MbrBoolExisted ? (MbrStatus.st_mode & 07777) : (0666 & ~CurrentUmask());
    return fchmod(fd, mode) == 0 ? 0 : errno;
}

bool TOutputTarget::StandardOutputIsInput(const TInput::TFileId& input) {
    struct stat status {};
    return fstat(1, &status) == 0 && S_ISREG(status.st_mode) && IsInput(1, &input);
}

}  // namespace gridsnip::detail
