// TOutputFile on POSIX systems: write(2), a temporary file renamed over the target.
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

#include "app/TDescriptorAlias.h"
#include "app/TStandardStreams.h"
#include "files/TInputFile.h"
#include "files/TSystemError.h"

namespace gridsnip::detail {

namespace {

// Puts the file's bytes on the disk itself. Where the system has F_FULLFSYNC
// (macOS), fsync only hands them to the drive, which may still hold them in
// its cache; the full flush is asked for first, and fsync is the fallback
// where a file system does not support it.
bool FlushToDisk(int fd) {
#ifdef F_FULLFSYNC
    if (fcntl(fd, F_FULLFSYNC) == 0) {
        return true;
    }
#endif
    return fsync(fd) == 0;
}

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

// Every signal whose default action ends the process, and that a handler may
// catch (SIGKILL and SIGSTOP cannot be; SIGXFSZ is ignored, TStandardStreams).
const std::vector<int>& StoppingSignals() {
    static const std::vector<int> signals = [] {
        std::vector<int> list = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                 SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,  SIGIO};
#ifdef SIGSTKFLT
        list.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
        list.push_back(SIGPWR);
#endif
        for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) {
            list.push_back(realTime);
        }
        return list;
    }();
    return signals;
}

extern "C" void RemoveTemporaryAndStop(int signal) {
    if (gHasTemporary != 0) {
        unlink(gTemporary);  // async-signal-safe, as is all of this handler
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveTemporaryOnSignals() {
    for (int signal : StoppingSignals()) {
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
        for (int signal : StoppingSignals()) {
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

TOutputFile::TOutputFile() : MbrIntFd(1), MbrBoolStandard(true) {}

TOutputFile::TOutputFile(const std::string& name) : MbrIntFd(-1), MbrStrName(name) {}

TOutputFile::~TOutputFile() {
    if (!MbrBoolStandard && MbrIntFd >= 0) {
        close(MbrIntFd);
    }
    if (!MbrStrTemporary.empty()) {
        if (MbrBoolSignals) {
            gHasTemporary = 0;
        }
        unlink(MbrStrTemporary.c_str());
    }
    // A file made empty through a link for this run, and not filled, goes again.
    struct stat status {};
    if (!MbrStrCreated.empty() && lstat(MbrStrCreated.c_str(), &status) == 0 &&
        SameFile(status, MbrCreated) && status.st_size == 0) {
        unlink(MbrStrCreated.c_str());
    }
}

void TOutputFile::Open() {
    if (MbrBoolOpen) {
        return;
    }
    if (MbrBoolStandard) {
        // Standard output bound to the input (1<> input, >> input) would
        // write into the file being read.
        struct stat status {};
        if (fstat(1, &status) == 0 && S_ISREG(status.st_mode) && IsInput(1)) {
            FailWrite(0);
        }
        MbrBoolOpen = true;
        return;
    }
    // The errno of the call that failed, or of the refusal it amounts to.
    const auto openFailed = [this](int error) {
        throw TSystemError("Unable to open file " + MbrStrName, error);
    };
    if (MbrStrName.empty()) {
        openFailed(ENOENT);  // no file has an empty name
    }
    struct stat status {};
    const bool named = lstat(MbrStrName.c_str(), &status) == 0;
    if (!named && errno != ENOENT) {
        openFailed(errno);
    }
    bool exists = false;
    if (named) {
        // Something bears the name (a file, or a link, perhaps to a file still
        // to be made): the kernel resolves it, so its permission and link
        // checks apply (another user's link, file or FIFO in a sticky folder,
        // under fs.protected_symlinks, _regular and _fifos), and what it opens
        // is what is judged. Opened for writing, never truncated here; a FIFO
        // waits for its reader.
        const bool linkToNothing = stat(MbrStrName.c_str(), &status) != 0;
        if (linkToNothing && errno != ENOENT) {
            openFailed(errno);
        }
        const int fd = open(MbrStrName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY,
                            0666 & ~CurrentUmask());
        if (fd < 0) {
            openFailed(errno);
        }
        MbrIntFd = fd;
        if (fstat(fd, &status) != 0) {
            openFailed(errno);
        }
        // The stand-in of a closed standard stream is no output. Where several
        // standard streams hold the file, an output stream is preferred.
        int standard = -1;
        for (int standardFd = 0; standardFd < 3; ++standardFd) {
            if (OpenOn(standardFd, status)) {
                if (TStandardStreams::IsStandIn(standardFd)) {
                    openFailed(EBADF);  // the stream was closed
                }
                standard = standardFd;
            }
        }
        // The input is never written in place, nor through a descriptor's
        // alias: only replaced whole, by its own name or by a link.
        const bool regular = S_ISREG(status.st_mode);
        if (IsInput(fd) && (!regular || standard >= 0 || TDescriptorAlias::Through(MbrStrName))) {
            openFailed(0);
        }
        if (standard > 0 && regular) {
            // The file behind standard output or error (/dev/stdout): written
            // through that stream, at its place, appending where it appends.
            close(fd);
            MbrIntFd = dup(standard);
            if (MbrIntFd < 0) {
                openFailed(errno);
            }
            MbrBoolOpen = true;
            return;
        }
        if (!regular || standard == 0) {
            // A FIFO, a device, or the file behind standard input: written in
            // place, emptied first.
            if (regular && ftruncate(fd, 0) != 0) {
                openFailed(errno);
            }
            MbrBoolOpen = true;
            return;
        }
        close(fd);
        MbrIntFd = -1;
        exists = !linkToNothing;
    }
    // A regular file, or none yet: replaced by rename. The links are followed
    // by hand to find the file to rename over (the link stays, the file it
    // points to gets the window); the kernel has just followed the same links,
    // and the file found must be the one it opened. A name that bears nothing
    // is renamed over as it is: a rename never follows a link.
    std::string target = MbrStrName;
    if (named) {
        const TLinkChain chain = FollowLinks(MbrStrName);
        struct stat found {};
        if (chain.MbrBoolLoop) {
            openFailed(ELOOP);
        }
        if (lstat(chain.MbrStrEnd.c_str(), &found) != 0 || !SameFile(found, status)) {
            openFailed(0);  // not the file the kernel opened
        }
        target = chain.MbrStrEnd;
        if (!exists) {
            // Made empty through a link just now: removed again on failure.
            MbrStrCreated = target;
            MbrCreated = status;
        }
    }
    MbrStrTarget = target;
    const std::string pattern = FolderOf(MbrStrTarget) + ".gridsnip-XXXXXX";
    if (pattern.size() >= sizeof gTemporary) {
        openFailed(ENAMETOOLONG);
    }
    if (MbrBoolSignals) {
        RemoveTemporaryOnSignals();
        const TSignalsHeld held;
        pattern.copy(gTemporary, pattern.size());
        gTemporary[pattern.size()] = '\0';
        MbrIntFd = mkstemp(gTemporary);
        if (MbrIntFd < 0) {
            openFailed(errno);
        }
        gHasTemporary = 1;
        MbrStrTemporary = gTemporary;
    } else {
        // No handler reads the name: each output (of any thread) makes its own.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        MbrIntFd = mkstemp(name.data());
        if (MbrIntFd < 0) {
            openFailed(errno);
        }
        MbrStrTemporary = name.data();
    }
    if (exists) {
        // Keep the replaced file's owner where the user may (root may); others
        // get the file as their own, as any editor that saves by renaming does.
        // Owner first: a change of owner clears the set-id bits set below.
        [[maybe_unused]] const int kept = fchown(MbrIntFd, status.st_uid, status.st_gid);
    }
    const mode_t mode = exists ? (status.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (fchmod(MbrIntFd, mode) != 0) {
        openFailed(errno);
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
        FailWrite(n < 0 ? errno : 0);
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
    const bool synced = MbrStrTemporary.empty() || FlushToDisk(fd);
    const int syncError = synced ? 0 : errno;
    if (close(fd) != 0 || !synced) {
        FailWrite(synced ? errno : syncError);
    }
    if (!MbrStrTemporary.empty()) {
        if (rename(MbrStrTemporary.c_str(), MbrStrTarget.c_str()) != 0) {
            FailWrite(errno);
        }
        MbrStrTemporary.clear();
        if (MbrBoolSignals) {
            gHasTemporary = 0;
        }
        MbrStrCreated.clear();
    }
}

}  // namespace gridsnip::detail
