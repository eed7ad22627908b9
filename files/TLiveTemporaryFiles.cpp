// TLiveTemporaryFiles: the list itself, the same on every platform (the handlers that use it
// in TLiveTemporaryFilesPosix.cpp or TLiveTemporaryFilesWindows.cpp).
#include "files/TLiveTemporaryFiles.h"

#include <atomic>
#include <thread>

namespace gridsnip::detail::TLiveTemporaryFiles {

namespace {

// A fixed list, so that a handler never meets memory being moved: each entry
// is a name or null, read and written whole, without a lock.
constexpr int kEntries = 64;
std::atomic<const TName*> gNames[kEntries];
// Removals running now, on any thread.
std::atomic<int> gRemoving{0};

}  // namespace

int Enter(const TName* name) {
    InstallRemoval();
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

void RemoveListed() {
    ++gRemoving;
    for (std::atomic<const TName*>& entry : gNames) {
        if (const TName* name = entry.load(); name != nullptr) {
            RemoveFile(name);
        }
    }
    --gRemoving;
}

}  // namespace gridsnip::detail::TLiveTemporaryFiles
