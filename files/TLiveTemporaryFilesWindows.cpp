// TLiveTemporaryFiles on Windows: a console control handler that removes the files.
#include "files/TLiveTemporaryFiles.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>

namespace gridsnip::detail::TLiveTemporaryFiles {

namespace {

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI RemoveAndChain(DWORD) {
    RemoveListed();
    return FALSE;  // the next handler, at last the system's, ends the process
}

extern "C" void RemoveAtExit() {
    RemoveListed();
}

}  // namespace

void InstallRemoval() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        SetConsoleCtrlHandler(RemoveAndChain, TRUE);
        std::atexit(RemoveAtExit);
    });
}

void RemoveFile(const TName* name) {
    DeleteFileW(name);
}

}  // namespace gridsnip::detail::TLiveTemporaryFiles
