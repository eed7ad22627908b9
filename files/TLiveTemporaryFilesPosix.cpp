// TLiveTemporaryFiles on POSIX systems: signal handlers that remove the files, then chain on.
#include "files/TLiveTemporaryFiles.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace gridsnip::detail::TLiveTemporaryFiles {

namespace {

// A fixed list, so that a handler never meets memory being moved: each entry
// is a name or null, read and written whole.
constexpr int kEntries = 64;
std::atomic<const TName*> gNames[kEntries];
// Handlers that are removing files now, on any thread.
std::atomic<int> gRemoving{0};
// What each signal did before this list's handler took it: the next link of
// the chain.
struct sigaction gPrevious[NSIG];

// Every signal whose default action ends the process, and that a handler may
// catch (SIGKILL and SIGSTOP cannot be; SIGXFSZ is ignored, TStandardStreams).
const std::vector<int>& StoppingSignals() {
    static const std::vector<int> signals = [] {
        std::vector<int> list = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                 SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,  SIGIO};
#ifdef SIGSTKFLT
        list.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
        list.push_back(SIGPWR);
#endif
        for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) {
            list.push_back(realTime);
        }
        return list;
    }();
    return signals;
}

void RemoveListed() {
    for (std::atomic<const TName*>& entry : gNames) {
        if (const TName* name = entry.load(); name != nullptr) {
            unlink(name);
        }
    }
}

// Async-signal-safe, as all of this handler is.
extern "C" void RemoveAndChain(int signal) {
    const int saved = errno;
    ++gRemoving;
    RemoveListed();
    --gRemoving;
    // The handler that was there before takes the signal again, once this one
    // returns (the signal is held while it runs): the default action ends the
    // process as it would have ended.
    sigaction(signal, &gPrevious[signal], nullptr);
    raise(signal);
    errno = saved;
}

// Puts the handler in front of whatever each stopping signal does now, unless
// it is there already or the signal is ignored.
void Install() {
    static std::mutex installing;
    const std::lock_guard<std::mutex> guard(installing);
    for (int signal : StoppingSignals()) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN ||
            (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == RemoveAndChain)) {
            continue;
        }
        gPrevious[signal] = current;
        struct sigaction ours {};
        ours.sa_handler = RemoveAndChain;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESTART;  // as the system's signal() sets it: writes go on
        sigaction(signal, &ours, nullptr);
    }
    static const bool hooked = std::atexit(RemoveListed) == 0;
    (void)hooked;
}

}  // namespace

int Enter(const TName* name) {
    Install();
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
        sched_yield();
    }
}

}  // namespace gridsnip::detail::TLiveTemporaryFiles
