// TSystemError on POSIX systems: errno is the system's error.
#include "files/TSystemError.h"

#include <cerrno>

namespace gridsnip::detail {

int TSystemError::LastError() {
    return errno;
}

int TSystemError::LastOpenError(const std::string&) {
    // open(2) names a folder opened for writing EISDIR itself.
    return errno;
}

}  // namespace gridsnip::detail
