// TInputFile on Windows: ReadFile on the handle beneath a C runtime descriptor.
#include "files/TInputFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "files/TSystemError.h"
#include "files/TWideText.h"

namespace gridsnip::detail {

namespace {

HANDLE HandleOf(int fd) {
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// ReadFile counts in 32 bits.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

DWORD Portion(std::size_t size) {
    return static_cast<DWORD>(std::min(size, kMostAtOnce));
}

// A file's identity: its volume's serial number and its index on the volume.
bool IdOf(HANDLE handle, TInput::TFileId& id, BY_HANDLE_FILE_INFORMATION& info) {
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) {
        return false;
    }
    id = {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

}  // namespace

TInputFile::TInputFile() : MbrIntFd(0), MbrBoolOwned(false) {
    Describe();
}

TInputFile::TInputFile(const std::string& name, bool)
    : MbrIntFd(-1), MbrBoolOwned(true), MbrStrName(name) {
    // Others may still read, write, rename or delete the file while it is
    // read, as on POSIX: CheckUnchanged finds any change. A folder does not
    // open without FILE_FLAG_BACKUP_SEMANTICS.
    // The error is the system's, mapped to the nearest errno as on POSIX
    // (a name that is no UTF-8, or none, names no file).
    std::wstring wide;
    int error = ENOENT;
    if (TWideText::FromUtf8(name, wide) && !wide.empty()) {
        const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = handle == INVALID_HANDLE_VALUE ? TSystemError::LastOpenError(name) : 0;
        if (handle != INVALID_HANDLE_VALUE) {
            MbrIntFd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
            if (MbrIntFd < 0) {
                error = errno;
                CloseHandle(handle);
            }
        }
    }
    if (MbrIntFd < 0) {
        throw TSystemError("Unable to open file " + name, error);
    }
    Describe();
}

TInputFile::~TInputFile() {
    if (MbrBoolOwned) {
        _close(MbrIntFd);  // closes the handle too
    }
}

std::string TInputFile::HostIdentity() {
    wchar_t host[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(host, &size)) {
        return std::string();
    }
    // The boot: the time the system started, to the second.
    const ULONGLONG up = GetTickCount64() / 1000;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG seconds =
        ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000000;
    std::string identity;
    for (DWORD k = 0; k < size; ++k) {
        identity.push_back(static_cast<char>(host[k] < 128 ? host[k] : '?'));
    }
    return identity + ' ' + std::to_string((seconds - up) / 2);
}

void TInputFile::Describe() {
    // A disk file is read from where its handle stands (standard input may
    // have been read from before), up to its size at this moment.
    const HANDLE handle = HandleOf(MbrIntFd);
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
        return;
    }
    LARGE_INTEGER at{};
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT) || at.QuadPart < 0) {
        return;
    }
    if (!State(MbrOpened) || static_cast<std::uint64_t>(at.QuadPart) > MbrOpened.MbrBytes) {
        return;
    }
    MbrBoolPositional = true;
    MbrBase = static_cast<std::uint64_t>(at.QuadPart);
    MbrLength = MbrOpened.MbrBytes - MbrBase;
}

bool TInputFile::State(TState& state) const {
    const HANDLE handle = HandleOf(MbrIntFd);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!IdOf(handle, state.MbrId, info)) {
        return false;
    }
    state.MbrBytes = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // Last write time and change time, in 100 ns steps; a file system that
    // keeps no change time gives 0 each time it is asked.
    state.MbrLngModified[0] = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    state.MbrLngModified[1] = 0;
    FILE_BASIC_INFO basic{};
    state.MbrLngChanged[0] =
        GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
            ? basic.ChangeTime.QuadPart
            : 0;
    state.MbrLngChanged[1] = 0;
    return true;
}

bool TInputFile::IdentityOf(int fd, TFileId& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    return IdOf(HandleOf(fd), id, info);
}

std::size_t TInputFile::Read(char* to, std::size_t size) {
    DWORD got = 0;
    if (ReadFile(HandleOf(MbrIntFd), to, Portion(size), &got, nullptr)) {
        return got;
    }
    // The writer of a pipe that closed it: the end of the input.
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
        return 0;
    }
    FailReadWith(TSystemError::LastError());
}

std::size_t TInputFile::ReadAt(char* to, std::size_t size, std::uint64_t offset) const {
    // A read at an offset on a handle opened for synchronous use: the system
    // serializes the calls of several threads, each at its own offset.
    const std::uint64_t at = MbrBase + offset;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (ReadFile(HandleOf(MbrIntFd), to, Portion(size), &got, &where)) {
        return got;
    }
    if (GetLastError() == ERROR_HANDLE_EOF) {
        return 0;
    }
    FailReadWith(TSystemError::LastError());
}

}  // namespace gridsnip::detail
