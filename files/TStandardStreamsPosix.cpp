// TStandardStreams on POSIX systems: stand-ins for closed descriptors, SIGXFSZ ignored.
#include "files/TStandardStreams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "files/TInputFile.h"

namespace gridsnip::detail::TStandardStreams {

namespace {

bool gStandIn[3] = {false, false, false};

}  // namespace

bool Secure() {
    bool secured = true;
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number is taken, and every lower one is open: the
        // stand-in lands on `fd` itself.
        const int standIn = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        gStandIn[fd] = standIn == fd;
        if (standIn >= 0 && standIn != fd) {
            close(standIn);
        }
        secured = secured && gStandIn[fd];
    }
    signal(SIGXFSZ, SIG_IGN);
    return secured;
}

bool IsStandIn(int fd) {
    return fd >= 0 && fd < 3 && gStandIn[fd];
}

bool HoldsStandIn(const TInput::TFileId& id) {
    for (int fd = 0; fd < 3; ++fd) {
        TInput::TFileId standIn;
        if (gStandIn[fd] && TInputFile::IdentityOf(fd, standIn) && standIn == id) {
            return true;
        }
    }
    return false;
}

}  // namespace gridsnip::detail::TStandardStreams
