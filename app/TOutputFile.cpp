// TOutputFile: standard output, or a named file replaced only once the window is whole.
#include "app/TOutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <gridsnip/grid/TGridError.h>
#include "app/TStandardStreams.h"

namespace {

// The folder part of a path, with its slash ("" for a bare name).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The end of a chain of symbolic links, followed by hand (realpath refuses a
// link whose file does not exist yet). Only a path the kernel has just
// followed itself is followed here: Open checks that first.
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

// The temporary file of a run, for the signal handler below: a run stopped by
// a signal whose default ends the process removes it before it ends as the
// signal would.
char gTemporary[PATH_MAX + 32];
volatile std::sig_atomic_t gHasTemporary = 0;

constexpr int kStoppingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                    SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE};

extern "C" void RemoveTemporaryAndStop(int signal) {
    if (gHasTemporary != 0) {
        unlink(gTemporary);  // async-signal-safe, as is all of this handler
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveTemporaryOnSignals() {
    for (int signal : kStoppingSignals) {
        struct sigaction current {};
        // A signal the caller ignores (nohup) stays ignored.
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            std::signal(signal, RemoveTemporaryAndStop);
        }
    }
}

// Holds the stopping signals back while the temporary file's name is being
// made, so that the handler never sees half a name.
class TSignalsHeld {
  public:
    TSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : kStoppingSignals) {
            sigaddset(&held, signal);
        }
        pthread_sigmask(SIG_BLOCK, &held, &MbrBefore);
    }
    ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &MbrBefore, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

  private:
    sigset_t MbrBefore;
};

// The process's umask, which can only be read by setting it.
mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

TOutputFile::TOutputFile() : MbrIntFd(1), MbrBoolStandard(true), MbrBoolOpen(true) {}

TOutputFile::TOutputFile(const std::string& name, const TInputFile* input)
    : MbrIntFd(-1), MbrStrName(name), MbrPtrInput(input) {}

TOutputFile::~TOutputFile() {
    if (!MbrBoolStandard && MbrIntFd >= 0) {
        close(MbrIntFd);
    }
    if (!MbrStrTemporary.empty()) {
        gHasTemporary = 0;
        unlink(MbrStrTemporary.c_str());
    }
}

void TOutputFile::Open() {
    if (MbrBoolOpen) {
        return;
    }
    const auto openFailed = [this] { throw TGridError("Unable to open file " + MbrStrName); };
    if (MbrStrName.empty()) {
        openFailed();  // no file has an empty name
    }
    // The kernel resolves the name: its permission and link checks apply
    // (a link it will not follow, such as another user's link in a sticky
    // folder, is refused here), and what it opens is what is judged.
    struct stat status {};
    const bool exists = stat(MbrStrName.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) {
        openFailed();
    }
    if (exists) {
        // Opened for writing, never truncated here: a file the user may not
        // write is refused, and a FIFO waits for its reader.
        const int fd = open(MbrStrName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            openFailed();
        }
        MbrIntFd = fd;
        if (fstat(fd, &status) != 0) {
            openFailed();
        }
        // The stand-in of a closed standard stream is no output, and the
        // input is never written in place, whichever name leads to it.
        const bool input = MbrPtrInput != nullptr && OpenOn(MbrPtrInput->Descriptor(), status);
        bool standard = false;
        for (int standardFd = 0; standardFd < 3; ++standardFd) {
            if (OpenOn(standardFd, status)) {
                if (TStandardStreams::IsStandIn(standardFd)) {
                    openFailed();
                }
                standard = true;
            }
        }
        if (!S_ISREG(status.st_mode) || standard) {
            // A FIFO, a device, or the file behind a standard stream
            // (/dev/stdout, /dev/fd/1): written in place.
            if (input || (S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0)) {
                openFailed();
            }
            MbrBoolOpen = true;
            return;
        }
        close(fd);
        MbrIntFd = -1;
    }
    // A regular file, or none yet: replaced by rename. The links are followed
    // by hand to find the file to rename over (the link stays, the file it
    // points to gets the window); the kernel has just followed the same
    // links, and the file found must be the one it opened.
    const TLinkChain chain = FollowLinks(MbrStrName);
    struct stat found {};
    if (chain.MbrBoolLoop ||
        (exists && (stat(chain.MbrStrEnd.c_str(), &found) != 0 || !SameFile(found, status)))) {
        openFailed();
    }
    MbrStrTarget = chain.MbrStrEnd;
    const std::string pattern = FolderOf(MbrStrTarget) + ".gridsnip-XXXXXX";
    if (pattern.size() >= sizeof gTemporary) {
        openFailed();
    }
    RemoveTemporaryOnSignals();
    {
        const TSignalsHeld held;
        pattern.copy(gTemporary, pattern.size());
        gTemporary[pattern.size()] = '\0';
        MbrIntFd = mkstemp(gTemporary);
        if (MbrIntFd < 0) {
            openFailed();
        }
        gHasTemporary = 1;
        MbrStrTemporary = gTemporary;
    }
    if (exists) {
        // Keep the replaced file's owner where the user may (root may); others
        // get the file as their own, as any editor that saves by renaming does.
        // Owner first: a change of owner clears the set-id bits set below.
        [[maybe_unused]] const int kept = fchown(MbrIntFd, status.st_uid, status.st_gid);
    }
    const mode_t mode = exists ? (status.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (fchmod(MbrIntFd, mode) != 0) {
        openFailed();
    }
    MbrBoolOpen = true;
}

void TOutputFile::Write(const char* data, std::size_t size) {
    Open();
    while (size > 0) {
        const ssize_t n = write(MbrIntFd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{MbrIntFd, POLLOUT, 0};
            if (poll(&ready, 1, -1) >= 0 || errno == EINTR) {
                continue;
            }
        }
        FailWrite();
    }
}

void TOutputFile::Finish() {
    Open();
    if (MbrBoolStandard) {
        return;
    }
    const int fd = MbrIntFd;
    MbrIntFd = -1;
    // The window must be on the disk before it takes the old file's name: a
    // crash after the rename must not leave an empty or partial file behind it,
    // and some file systems report a full disk only here.
    const bool synced = MbrStrTemporary.empty() || fsync(fd) == 0;
    if (close(fd) != 0 || !synced) {
        FailWrite();
    }
    if (!MbrStrTemporary.empty()) {
        if (rename(MbrStrTemporary.c_str(), MbrStrTarget.c_str()) != 0) {
            FailWrite();
        }
        MbrStrTemporary.clear();
        gHasTemporary = 0;
    }
}

void TOutputFile::FailWrite() const {
    throw TGridError(MbrBoolStandard ? std::string("Unable to write to standard output")
                                     : "Unable to write file " + MbrStrName);
}
