// TThread on POSIX systems: pthread_create with a stack size in its attributes.
#include "files/TThread.h"

#include <limits.h>
#include <pthread.h>

#include <algorithm>
#include <new>

namespace gridsnip::detail {

namespace {

// The thread and what it runs, in one block had by the starting thread: the
// new thread allocates nothing before its work begins.
struct TRunning {
    pthread_t MbrThread;
    void (*MbrRun)(void*);
    void* MbrPtrArgument;
};

void* Trampoline(void* running) {
    const TRunning* what = static_cast<const TRunning*>(running);
    what->MbrRun(what->MbrPtrArgument);
    return nullptr;
}

}  // namespace

TThread::~TThread() {
    Join();
}

bool TThread::Start(void (*run)(void*), void* argument, std::size_t stack) noexcept {
    if (MbrPtrHandle != nullptr) {
        return false;
    }
    TRunning* running = new (std::nothrow) TRunning{{}, run, argument};
    if (running == nullptr) {
        return false;
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete running;
        return false;
    }
    const std::size_t size = std::max<std::size_t>(stack, PTHREAD_STACK_MIN);
    const bool started = pthread_attr_setstacksize(&attributes, size) == 0 &&
                         pthread_create(&running->MbrThread, &attributes, Trampoline, running) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        delete running;
        return false;
    }
    MbrPtrHandle = running;
    return true;
}

void TThread::Join() noexcept {
    if (MbrPtrHandle == nullptr) {
        return;
    }
    TRunning* running = static_cast<TRunning*>(MbrPtrHandle);
    pthread_join(running->MbrThread, nullptr);
    delete running;
    MbrPtrHandle = nullptr;
}

}  // namespace gridsnip::detail
