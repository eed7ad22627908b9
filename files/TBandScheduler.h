// TBandScheduler: numbered bands of work on every thread to be had, handed on in order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "files/TBandOrder.h"

namespace gridsnip::detail {

// The one place where the library starts threads (both phases of a file,
// every sink, the whole-grid writers). Bands 0 .. bands - 1 are claimed in
// order by the threads, the calling one among them; each thread works through
// a worker of its own, made on the calling thread before the thread starts,
// so that a thread's buffers are had before it runs and the thread itself
// allocates nothing.
//
// Threads: the calling thread's worker is made first (its std::bad_alloc
// passes on: then not even one thread can do the work). Then, for each further
// thread, its worker is made and the thread started with a small stack
// (TThread); a worker for which there is no memory, or a thread the system
// does not give, ends the starting, and the bands go to the threads there are.
//
// Failures: a band that throws is a failure of its band; bands after the
// first that failed do not begin, and those waiting for their turn stop
// (TBandOrder). Once every thread is joined, the first failure in band order
// passes on, as a one-thread walk would have met it. One exception: a band
// that failed for want of memory while several threads ran, and that its
// worker can do again (nothing of it handed on), is run again, with every
// band after it, on the calling thread alone, once the others are done and
// their workers destroyed (so that their buffers are free for it).
namespace TBandScheduler {

// One thread's work: bands, one at a time, in the order claimed.
class TWorker {
  public:
    virtual ~TWorker() = default;
    // Does band `band`. A worker that hands on output waits for its turn
    // (order.Turn) first. May throw; the band is then failed.
    virtual void Band(std::int64_t band, TBandOrder& order) = 0;
    // Whether the band this worker failed may be done again from its
    // start: false once any of it was handed on.
    virtual bool Repeatable() const { return true; }
};
using TMake = std::function<std::unique_ptr<TWorker>()>;

// Runs the bands on at most `threads` threads (at least the calling one).
// Every thread is joined before it returns, also when it throws.
void Run(std::int64_t bands, unsigned threads, const TMake& make);

}  // namespace TBandScheduler

}  // namespace gridsnip::detail
