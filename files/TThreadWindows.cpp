// TThread on Windows: CreateThread with the stack's reservation given.
#include "files/TThread.h"

#include <windows.h>

#include <new>

namespace gridsnip::detail {

namespace {

static_assert(sizeof(HANDLE) <= sizeof(TThread::TRunning::MbrSystem),
              "a thread's handle fits its block");

HANDLE& Handle(TThread::TRunning& running) {
    return *std::launder(reinterpret_cast<HANDLE*>(running.MbrSystem));
}

DWORD WINAPI Trampoline(LPVOID running) {
    static_cast<const TThread::TRunning*>(running)->Go();
    return 0;
}

}  // namespace

bool TThread::Launch(TRunning& running, std::size_t stack) noexcept {
    // The size reserves the stack's address space (the default reserve is the
    // program's, 2 MiB with MinGW); pages are committed as they are used.
    HANDLE* thread = new (running.MbrSystem) HANDLE(nullptr);
    *thread = CreateThread(nullptr, stack, Trampoline, &running, STACK_SIZE_PARAM_IS_A_RESERVATION,
                           nullptr);
    return *thread != nullptr;
}

void TThread::Wait(TRunning& running) noexcept {
    WaitForSingleObject(Handle(running), INFINITE);
    CloseHandle(Handle(running));
}

}  // namespace gridsnip::detail
