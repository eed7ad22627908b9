// TThread: a thread of the system's own, started with a small fixed stack.
#pragma once

#include <cstddef>

namespace gridsnip::detail {

// The reader's threads need little stack (their buffers are had before they
// start, on the heap), so each gets a small one of a fixed size instead of the
// system's default (8 MiB on Linux, 32 MiB when `ulimit -s` is unlimited):
// under an address-space limit (`ulimit -v`) a default stack alone can take
// what a thread's buffers needed. std::thread cannot be given a stack size,
// so each platform starts its threads itself (Launch and Wait, in
// TThreadPosix.cpp and TThreadWindows.cpp; the rest in TThread.cpp). Start
// never throws: a thread that cannot be had is a `false`, and the caller does
// its work.
class TThread {
  public:
    // Enough for the reader's walks and their exceptions; the sanitizers'
    // frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr std::size_t kSmallStack = std::size_t{2} << 20;
#else
    static constexpr std::size_t kSmallStack = std::size_t{256} << 10;
#endif

    TThread() = default;
    // Joins a thread still running.
    ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Runs run(argument) on a new thread with a stack of `stack` bytes; false,
    // with nothing started, when the system gives no thread. At most one
    // thread a TThread.
    bool Start(void (*run)(void*), void* argument, std::size_t stack = kSmallStack) noexcept;
    // Waits for the thread started, if any.
    void Join() noexcept;

    // The thread and what it runs, in one block had by the starting thread:
    // the new thread allocates nothing before its work begins.
    struct TRunning {
        void (*MbrPtrRun)(void*);
        void* MbrPtrArgument;
        // The platform's own handle of the thread (a pthread_t, a HANDLE).
        alignas(std::max_align_t) unsigned char MbrSystem[16];

        // What the new thread does first.
        void Go() const { MbrPtrRun(MbrPtrArgument); }
    };

  private:
    // The platform's: starts `running` on a new thread with a stack of
    // `stack` bytes, its handle kept in running.MbrSystem; false when the
    // system gives no thread.
    static bool Launch(TRunning& running, std::size_t stack) noexcept;
    // The platform's: waits for the thread Launch started and lets its handle go.
    static void Wait(TRunning& running) noexcept;

    TRunning* MbrPtrRunning = nullptr;  // owned, while a thread was started
};

}  // namespace gridsnip::detail
