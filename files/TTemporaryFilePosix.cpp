// TTemporaryFile on POSIX systems: mkstemp, fsync, rename(2) and the folder flushed.
#include "files/TTemporaryFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/TLiveTemporaryFiles.h"

namespace gridsnip::detail {

namespace {

// The folder part of a path, with its slash ("" for a bare name).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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

// Flushes the folder `folder`, which holds a name just renamed: until then a
// crash may bring the old file back under the name. A folder that cannot be
// opened for it (no read permission) is passed over, and so is one whose file
// system does not flush folders (EINVAL): there is nothing more to be had.
int FlushFolder(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return error;
}

}  // namespace

TTemporaryFile::~TTemporaryFile() {
    if (MbrIntFd >= 0) {
        close(MbrIntFd);
    }
    if (!MbrName.empty() && !MbrBoolRenamed) {
        unlink(MbrName.c_str());
    }
    TLiveTemporaryFiles::Leave(MbrIntEntry);
}

int TTemporaryFile::Make(const std::string& target) {
    std::string name = FolderOf(target) + ".gridsnip-XXXXXX";
    if (!MbrBoolListed) {
        MbrIntFd = mkstemp(name.data());
        if (MbrIntFd < 0) {
            return errno;
        }
        MbrName = std::move(name);
        return 0;
    }
    // Every signal is held while the file is made and listed, so that none
    // meets a file that exists and is not listed yet.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    int error = 0;
    MbrIntFd = mkstemp(name.data());
    if (MbrIntFd < 0) {
        error = errno;
    } else {
        MbrName = std::move(name);
        MbrIntEntry = TLiveTemporaryFiles::Enter(MbrName.c_str());
        if (MbrIntEntry < 0) {
            error = EMFILE;  // more temporary files at once than the list holds
            close(MbrIntFd);
            MbrIntFd = -1;
            unlink(MbrName.c_str());
            MbrName.clear();
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return error;
}

int TTemporaryFile::Flush() {
    // The window must be on the disk before it takes the old file's name: a
    // crash after the rename must not leave an empty or partial file behind it,
    // and some file systems report a full disk only here.
    const int fd = MbrIntFd;
    MbrIntFd = -1;
    const int error = FlushToDisk(fd) ? 0 : errno;
    if (close(fd) != 0 && error == 0) {
        return errno;
    }
    return error;
}

int TTemporaryFile::RenameOver(const std::string& target) {
    if (rename(MbrName.c_str(), target.c_str()) != 0) {
        return errno;
    }
    MbrBoolRenamed = true;
    TLiveTemporaryFiles::Leave(MbrIntEntry);
    MbrIntEntry = -1;
    return FlushFolder(FolderOf(target));
}

}  // namespace gridsnip::detail
