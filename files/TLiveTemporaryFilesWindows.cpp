// TLiveTemporaryFiles on Windows: a console control handler that removes the files.
#include "files/TLiveTemporaryFiles.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace gridsnip::detail::TLiveTemporaryFiles {

namespace {

// A fixed list: each entry is a name or null, read and written whole.
constexpr int kEntries = 64;
std::atomic<const TName*> gNames[kEntries];
std::atomic<int> gRemoving{0};

void RemoveListed() {
    for (std::atomic<const TName*>& entry : gNames) {
        if (const TName* name = entry.load(); name != nullptr) {
            DeleteFileW(name);
        }
    }
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI RemoveAndChain(DWORD) {
    ++gRemoving;
    RemoveListed();
    --gRemoving;
    return FALSE;  // the next handler, at last the system's, ends the process
}

}  // namespace

int Enter(const TName* name) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        SetConsoleCtrlHandler(RemoveAndChain, TRUE);
        std::atexit(RemoveListed);
    });
    for (int entry = 0; entry < kEntries; ++entry) {
        const TName* empty = nullptr;
        if (gNames[entry].compare_exchange_strong(empty, name)) {
            return entry;
        }
    }
    return -1;
}

void Leave(int entry) {
    if (entry < 0 || entry >= kEntries) {
        return;
    }
    gNames[entry].store(nullptr);
    while (gRemoving.load() > 0) {
        std::this_thread::yield();
    }
}

}  // namespace gridsnip::detail::TLiveTemporaryFiles
