// TThread on Windows: CreateThread with the stack's reservation given.
#include "files/TThread.h"

#include <windows.h>

#include <new>

namespace gridsnip::detail {

namespace {

// What the thread runs, had by the starting thread beside its handle.
struct TRunning {
    HANDLE MbrHandle;
    void (*MbrRun)(void*);
    void* MbrPtrArgument;
};

DWORD WINAPI Trampoline(LPVOID running) {
    const TRunning* what = static_cast<const TRunning*>(running);
    what->MbrRun(what->MbrPtrArgument);
    return 0;
}

}  // namespace

TThread::~TThread() {
    Join();
}

bool TThread::Start(void (*run)(void*), void* argument, std::size_t stack) noexcept {
    if (MbrPtrHandle != nullptr) {
        return false;
    }
    TRunning* running = new (std::nothrow) TRunning{nullptr, run, argument};
    if (running == nullptr) {
        return false;
    }
    // The size reserves the stack's address space (the default reserve is the
    // program's, 2 MiB with MinGW); pages are committed as they are used.
    running->MbrHandle = CreateThread(nullptr, stack, Trampoline, running,
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (running->MbrHandle == nullptr) {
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
    WaitForSingleObject(running->MbrHandle, INFINITE);
    CloseHandle(running->MbrHandle);
    delete running;
    MbrPtrHandle = nullptr;
}

}  // namespace gridsnip::detail
