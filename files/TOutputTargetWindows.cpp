// TOutputTarget on Windows: whatever bears the name opened for writing as it is, then judged.
#include "files/TOutputTarget.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "files/TSystemError.h"
#include "files/TWideText.h"

namespace gridsnip::detail {

namespace {

HANDLE HandleOf(int fd) {
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

void TOutputTarget::Open(const TInput::TFileId* input) {
    std::wstring wide;
    if (MbrStrName.empty() || !TWideText::FromUtf8(MbrStrName, wide)) {
        FailOpen(ENOENT);  // no file has an empty name, nor one that is no UTF-8
    }
    // Whatever bears the name is opened for writing as it is, so that a
    // read-only file, one the user may not write, a folder, or one another
    // program holds open without sharing it fails here, before any work, and
    // the old file stays as it was. Never truncated here.
    const HANDLE probe = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            FailOpen(TSystemError::LastOpenError(MbrStrName));
        }
        return;  // none yet: made under the name
    }
    MbrIntFd = _open_osfhandle(reinterpret_cast<intptr_t>(probe), _O_WRONLY | _O_BINARY);
    if (MbrIntFd < 0) {
        const int error = errno;
        CloseHandle(probe);
        FailOpen(error);
    }
    if (GetFileType(probe) != FILE_TYPE_DISK) {
        // A pipe or a device (NUL, CON): written in place, never the input.
        if (IsInput(MbrIntFd, input)) {
            FailOpen(0);
        }
        MbrBoolInPlace = true;
        return;
    }
    // A disk file, the input among them: replaced whole once the window is
    // complete (the input, open until the run ends, then refuses the move).
    _close(MbrIntFd);
    MbrIntFd = -1;
}

TOutputTarget::~TOutputTarget() {
    if (MbrIntFd >= 0) {
        _close(MbrIntFd);  // closes the handle too
    }
}

int TOutputTarget::Dress(int) const {
    return 0;
}

bool TOutputTarget::StandardOutputIsInput(const TInput::TFileId& input) {
    return GetFileType(HandleOf(1)) == FILE_TYPE_DISK && IsInput(1, &input);
}

}  // namespace gridsnip::detail
