// TThread: what both platforms share of starting and joining a thread.
#include "files/TThread.h"

#include <new>

namespace gridsnip::detail {

TThread::~TThread() {
    Join();
}

bool TThread::Start(void (*run)(void*), void* argument, std::size_t stack) noexcept {
    if (MbrPtrRunning != nullptr) {
        return false;
    }
    // Plain new, so that a replaced operator new and delete stay paired.
    TRunning* running;
    try {
        running = new TRunning{run, argument, {}};
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!Launch(*running, stack)) {
        delete running;
        return false;
    }
    MbrPtrRunning = running;
    return true;
}

void TThread::Join() noexcept {
    if (MbrPtrRunning == nullptr) {
        return;
    }
    Wait(*MbrPtrRunning);
    delete MbrPtrRunning;
    MbrPtrRunning = nullptr;
}

}  // namespace gridsnip::detail
