// TOutputFile on Windows: WriteFile, a temporary file moved over the target.
#include "app/TOutputFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include <gridsnip/grid/TGridError.h>
#include "files/TInputFile.h"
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

// The temporary file of a run, for the console control handler below: a run
// ended by Ctrl-C, Ctrl-Break or the console's closing removes it first.
wchar_t gTemporary[32768 + 64];
std::atomic<bool> gHasTemporary{false};

BOOL WINAPI RemoveTemporaryAndStop(DWORD) {
    if (gHasTemporary.exchange(false)) {
        DeleteFileW(gTemporary);
    }
    return FALSE;  // the next handler, at last the system's, ends the process
}

}  // namespace

TOutputFile::TOutputFile() : MbrIntFd(1), MbrBoolStandard(true) {}

TOutputFile::TOutputFile(const std::string& name) : MbrIntFd(-1), MbrStrName(name) {}

TOutputFile::~TOutputFile() {
    if (!MbrBoolStandard && MbrIntFd >= 0) {
        _close(MbrIntFd);
    }
    if (!MbrStrTemporary.empty()) {
        gHasTemporary = false;
        std::wstring temporary;
        if (TWideText::FromUtf8(MbrStrTemporary, temporary)) {
            DeleteFileW(temporary.c_str());
        }
    }
}

void TOutputFile::Open() {
    if (MbrBoolOpen) {
        return;
    }
    if (MbrBoolStandard) {
        // Standard output bound to the input (>> input) would write into the
        // file being read.
        if (GetFileType(HandleOf(1)) == FILE_TYPE_DISK && IsInput(1)) {
            FailWrite(0);
        }
        MbrBoolOpen = true;
        return;
    }
    const auto openFailed = [this] { throw TGridError("Unable to open file " + MbrStrName); };
    std::wstring target;
    if (MbrStrName.empty() || !TWideText::FromUtf8(MbrStrName, target)) {
        openFailed();  // no file has an empty name, nor one that is no UTF-8
    }
    // Whatever bears the name is opened for writing as it is, so that a
    // read-only file, one the user may not write, a folder, or one another
    // program holds open without sharing it fails here, before any work, and
    // the old file stays as it was. Never truncated here.
    const HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) {
        openFailed();
    }
    if (probe != INVALID_HANDLE_VALUE) {
        MbrIntFd = _open_osfhandle(reinterpret_cast<intptr_t>(probe), _O_WRONLY | _O_BINARY);
        if (MbrIntFd < 0) {
            CloseHandle(probe);
            openFailed();
        }
        if (GetFileType(probe) != FILE_TYPE_DISK) {
            // A pipe or a device (NUL, CON): written in place, never the input.
            if (IsInput(MbrIntFd)) {
                openFailed();
            }
            MbrBoolOpen = true;
            return;
        }
        // A disk file, the input among them: replaced whole once the window
        // is complete.
        _close(MbrIntFd);
        MbrIntFd = -1;
    }
    // A new temporary file in the target's folder, so that the move over the
    // target stays on its volume.
    SetConsoleCtrlHandler(RemoveTemporaryAndStop, TRUE);
    const std::wstring folder = FolderOf(target);
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring temporary;
    for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder + L".gridsnip-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(GetTickCount64() + attempt);
        if (temporary.size() >= sizeof gTemporary / sizeof gTemporary[0]) {
            openFailed();
        }
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        openFailed();
    }
    std::copy(temporary.begin(), temporary.end(), gTemporary);
    gTemporary[temporary.size()] = L'\0';
    gHasTemporary = true;
    MbrStrTemporary = TWideText::ToUtf8(temporary);
    MbrStrTarget = MbrStrName;
    MbrIntFd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (MbrIntFd < 0) {
        CloseHandle(handle);
        openFailed();
    }
    MbrBoolOpen = true;
}

void TOutputFile::Write(const char* data, std::size_t size) {
    Open();
    const HANDLE handle = HandleOf(MbrIntFd);
    while (size > 0) {
        // WriteFile counts in 32 bits.
        const DWORD portion = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
        DWORD written = 0;
        if (!WriteFile(handle, data, portion, &written, nullptr) || written == 0) {
            FailWrite(0);
        }
        data += written;
        size -= written;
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
    // crash after the move must not leave an empty or partial file behind it.
    const bool flushed = MbrStrTemporary.empty() || FlushFileBuffers(HandleOf(fd));
    if (_close(fd) != 0 || !flushed) {
        FailWrite(0);
    }
    if (!MbrStrTemporary.empty()) {
        std::wstring temporary, target;
        if (!TWideText::FromUtf8(MbrStrTemporary, temporary) ||
            !TWideText::FromUtf8(MbrStrTarget, target) ||
            !MoveFileExW(temporary.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            FailWrite(0);
        }
        MbrStrTemporary.clear();
        gHasTemporary = false;
    }
}

}  // namespace gridsnip::detail
