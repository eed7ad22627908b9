// TThread on POSIX systems: pthread_create with a stack size in its attributes.
#include "files/TThread.h"

#include <limits.h>
#include <pthread.h>

#include <algorithm>
#include <new>

namespace gridsnip::detail {

namespace {

// Launch builds a pthread_t in place inside MbrSystem, so the byte block must be large enough and
// aligned enough to hold one.
static_assert(sizeof(pthread_t) <= sizeof(TThread::TRunning::MbrSystem) &&
                  alignof(pthread_t) <= alignof(std::max_align_t),
              "a thread's handle fits its block");

pthread_t& Handle(TThread::TRunning& running) {
    // std::launder lets the pthread_t that Launch placed in the byte array be read back through a
    // pointer to it.
    return *std::launder(reinterpret_cast<pthread_t*>(running.MbrSystem));
}

void* Trampoline(void* running) {
    // Matches pthread_create's signature and runs run(argument) through Go; the TRunning stays
    // alive until Join deletes it, after the thread ends.
    static_cast<const TThread::TRunning*>(running)->Go();
    return nullptr;
}

}  // namespace

bool TThread::Launch(TRunning& running, std::size_t stack) noexcept {
    pthread_t* thread = new (running.MbrSystem) pthread_t{};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    // pthread_attr_setstacksize refuses sizes below PTHREAD_STACK_MIN, so a smaller request is
    // raised to that floor.
    const std::size_t size = std::max<std::size_t>(stack, PTHREAD_STACK_MIN);
    // If the stack size is refused, pthread_create is never called and Launch returns false.
    const bool started = pthread_attr_setstacksize(&attributes, size) == 0 &&
                         pthread_create(thread, &attributes, Trampoline, &running) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

void TThread::Wait(TRunning& running) noexcept {
    pthread_join(Handle(running), nullptr);
}

}  // namespace gridsnip::detail
