// TTemporaryFile on Windows: CreateFileW, FlushFileBuffers and a write-through move.
#include "files/TTemporaryFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "files/TLiveTemporaryFiles.h"
#include "files/TSystemError.h"
#include "files/TWideText.h"

namespace gridsnip::detail {

namespace {

HANDLE HandleOf(int fd) {
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The folder part of a path, with its separator ("" for a bare name; "C:"
// for a name relative to a drive's current folder).
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t end = path.find_last_of(L"\\/:");
    return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

}  // namespace

TTemporaryFile::~TTemporaryFile() {
    if (MbrIntFd >= 0) {
        _close(MbrIntFd);  // closes the handle too
    }
    if (!MbrName.empty() && !MbrBoolRenamed) {
        DeleteFileW(MbrName.c_str());
    }
    TLiveTemporaryFiles::Leave(MbrIntEntry);
}

int TTemporaryFile::Make(const std::string& target) {
    std::wstring wide;
    if (!TWideText::FromUtf8(target, wide)) {
        return ENOENT;  // a name that is no UTF-8 names no file here
    }
    const std::wstring folder = FolderOf(wide);
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring name;
    for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        name = folder + L".gridsnip-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(GetTickCount64() + attempt);
        handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return TSystemError::LastError();
    }
    MbrName = std::move(name);
    MbrIntFd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (MbrIntFd < 0) {
        const int error = errno;
        CloseHandle(handle);
        return error;
    }
    if (MbrBoolListed) {
        MbrIntEntry = TLiveTemporaryFiles::Enter(MbrName.c_str());
        if (MbrIntEntry < 0) {
            return EMFILE;  // more temporary files at once than the list holds
        }
    }
    return 0;
}

int TTemporaryFile::Flush() {
    // The window must be on the disk before it takes the old file's name: a
    // crash after the move must not leave an empty or partial file behind it.
    const int fd = MbrIntFd;
    MbrIntFd = -1;
    const int error = FlushFileBuffers(HandleOf(fd)) ? 0 : TSystemError::LastError();
    if (_close(fd) != 0 && error == 0) {
        return errno;
    }
    return error;
}

int TTemporaryFile::RenameOver(const std::string& target) {
    // Write-through: the move is on the disk when it returns, so no folder
    // needs a flush of its own.
    std::wstring wide;
    if (!TWideText::FromUtf8(target, wide)) {
        return ENOENT;
    }
    if (!MoveFileExW(MbrName.c_str(), wide.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return TSystemError::LastError();
    }
    MbrBoolRenamed = true;
    TLiveTemporaryFiles::Leave(MbrIntEntry);
    MbrIntEntry = -1;
    return 0;
}

}  // namespace gridsnip::detail
