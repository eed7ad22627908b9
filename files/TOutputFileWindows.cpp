// TOutputFile on Windows: WriteFile on the handle beneath a C runtime descriptor.
#include "files/TOutputFile.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "files/TSystemError.h"

namespace gridsnip::detail {

std::size_t TOutputFile::WriteSome(const char* data, std::size_t size) {
    // WriteFile counts in 32 bits.
    const DWORD portion = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(_get_osfhandle(MbrIntFd)), data, portion, &written,
                   nullptr)) {
        FailWrite(TSystemError::LastError());
    }
    if (written == 0) {
        FailWrite(0);
    }
    return written;
}

int TOutputFile::CloseDescriptor(int fd) {
    return _close(fd) == 0 ? 0 : errno;
}

}  // namespace gridsnip::detail
