// TStandardStreams on Windows: the standard streams in binary mode.
#include "files/TStandardStreams.h"

#include <fcntl.h>
#include <io.h>

namespace gridsnip::detail::TStandardStreams {

bool Secure() {
    // Bytes pass as they are: LF is not made CRLF on the way out, and 0x1A
    // does not end the input. The C runtime keeps descriptors 0, 1 and 2 for
    // the standard streams even when one has no handle, so no file opened
    // later takes a standard stream's number: no stand-in is needed.
    for (int fd = 0; fd < 3; ++fd) {
        _setmode(fd, _O_BINARY);
    }
    return true;
}

bool IsStandIn(int) {
    return false;
}

bool HoldsStandIn(const TInput::TFileId&) {
    return false;
}

}  // namespace gridsnip::detail::TStandardStreams
