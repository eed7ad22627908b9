// TLiveTemporaryFiles on POSIX systems: signal handlers that remove the files, then chain on.
#include "files/TLiveTemporaryFiles.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace gridsnip::detail::TLiveTemporaryFiles {

namespace {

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

// Async-signal-safe, as all of this handler is.
extern "C" void RemoveAndChain(int signal) {
    const int saved = errno;
    RemoveListed();
    // The handler that was there before takes the signal again once this one
    // returns (the signal is held while it runs): the default action ends the
    // process as it would have ended, a program's own handler runs next.
    sigaction(signal, &gPrevious[signal], nullptr);
    raise(signal);
    errno = saved;
}

extern "C" void RemoveAtExit() {
    RemoveListed();
}

}  // namespace

void InstallRemoval() {
    static std::mutex installing;
    const std::lock_guard<std::mutex> guard(installing);
    // In front of whatever each stopping signal does now, unless the handler
    // is there already or the signal is ignored.
    for (int signal : StoppingSignals()) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN ||
            ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == RemoveAndChain)) {
            continue;
        }
        gPrevious[signal] = current;
        struct sigaction ours {};
        ours.sa_handler = RemoveAndChain;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESTART;  // as signal() sets it: reads and writes go on
        sigaction(signal, &ours, nullptr);
    }
    static const bool hooked = std::atexit(RemoveAtExit) == 0;
    (void)hooked;
}

void RemoveFile(const TName* name) {
    unlink(name);
}

}  // namespace gridsnip::detail::TLiveTemporaryFiles
