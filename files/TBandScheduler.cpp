// TBandScheduler: numbered bands of work on every thread to be had, handed on in order.
#include "files/TBandScheduler.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "files/TThread.h"

namespace gridsnip::detail {

namespace {

// What the threads share.
struct TShared {
    std::int64_t MbrLngBands;
    std::atomic<std::int64_t> MbrNext{0};
    TBandOrder MbrOrder;
    std::mutex MbrMutex;
    std::exception_ptr MbrError;     // of the first band that failed, in band order
    bool MbrBoolRepeatable = false;  // that band may be done again
};

// One thread's claim loop.
struct TLoop {
    TShared* MbrPtrShared;
    TBandScheduler::TWorker* MbrPtrWorker;
};

void RunLoop(void* loop) {
    TShared& shared = *static_cast<TLoop*>(loop)->MbrPtrShared;
    TBandScheduler::TWorker& worker = *static_cast<TLoop*>(loop)->MbrPtrWorker;
    for (;;) {
        const std::int64_t band = shared.MbrNext.fetch_add(1);
        if (band >= shared.MbrLngBands || shared.MbrOrder.After(band)) {
            return;
        }
        try {
            worker.Band(band, shared.MbrOrder);
            shared.MbrOrder.Done(band);
        } catch (const TBandOrder::TStopped&) {
            return;  // a band before this one failed
        } catch (...) {
            const std::lock_guard<std::mutex> lock(shared.MbrMutex);
            if (shared.MbrOrder.Fail(band)) {
                shared.MbrError = std::current_exception();
                shared.MbrBoolRepeatable = worker.Repeatable();
            }
            return;
        }
    }
}

}  // namespace

void TBandScheduler::Run(std::int64_t bands, unsigned threads, const TMake& make) {
    if (bands <= 0) {
        return;
    }
    if (threads < 1) {
        threads = 1;
    }
    if (static_cast<std::int64_t>(threads) > bands) {
        threads = static_cast<unsigned>(bands);
    }
    TShared shared;
    shared.MbrLngBands = bands;
    std::vector<std::unique_ptr<TWorker>> workers;
    workers.reserve(threads);
    workers.push_back(make());
    std::vector<TLoop> loops;
    loops.reserve(threads);
    loops.push_back({&shared, workers[0].get()});
    unsigned started = 1;
    {
        // Joined (destroyed) before the first failure is looked at.
        std::unique_ptr<TThread[]> running;
        if (threads > 1) {
            try {
                running.reset(new TThread[threads - 1]);
            } catch (const std::bad_alloc&) {
                // No room for more threads: the calling thread alone.
            }
        }
        for (; running && started < threads; ++started) {
            try {
                workers.push_back(make());
            } catch (const std::bad_alloc&) {
                break;  // no buffers for one more thread
            }
            loops.push_back({&shared, workers.back().get()});
            if (!running[started - 1].Start(RunLoop, &loops.back())) {
                loops.pop_back();
                workers.pop_back();
                break;
            }
        }
        RunLoop(&loops[0]);
    }
    const std::int64_t failed = shared.MbrOrder.Failed();
    if (!shared.MbrError) {
        return;
    }
    if (started > 1 && shared.MbrBoolRepeatable) {
        try {
            std::rethrow_exception(shared.MbrError);
        } catch (const std::bad_alloc&) {
            // Memory a band could not have while several threads held theirs:
            // the other threads' workers (their buffers) are let go, and the
            // calling thread goes on alone from that band.
            loops.resize(1);
            workers.resize(1);
            shared.MbrError = nullptr;
            shared.MbrOrder.Resume();
            shared.MbrNext = failed;
            RunLoop(&loops[0]);
        } catch (...) {
        }
    }
    if (shared.MbrError) {
        std::rethrow_exception(shared.MbrError);
    }
}

}  // namespace gridsnip::detail
