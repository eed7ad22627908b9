// TOutputFile on POSIX systems: write(2), retried after EINTR, waited for after EAGAIN.
#include "files/TOutputFile.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace gridsnip::detail {

std::size_t TOutputFile::WriteSome(const char* data, std::size_t size) {
    const ssize_t n = write(MbrIntFd, data, size);
    if (n > 0) {
        return static_cast<std::size_t>(n);
    }
    if (n < 0 && errno == EINTR) {
        return 0;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Non-blocking output that takes nothing now: wait until it does.
        pollfd ready{MbrIntFd, POLLOUT, 0};
        if (poll(&ready, 1, -1) >= 0 || errno == EINTR) {
            return 0;
        }
    }
    FailWrite(n < 0 ? errno : 0);
}

int TOutputFile::CloseDescriptor(int fd) {
    return close(fd) == 0 ? 0 : errno;
}

}  // namespace gridsnip::detail
