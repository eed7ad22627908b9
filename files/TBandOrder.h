// TBandOrder: the order in which numbered bands of work are handed on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

namespace gridsnip::detail {

// Bands are numbered from 0 in the order a one-thread walk meets them. A band
// hands on its output once its turn has come (every band before it done);
// once a band fails, no band after it is handed on, and those that wait for
// their turn stop. Bands before the failed one are still handed on as they
// end, since a one-thread walk would have handed them on before it met the
// failure. Any thread may call any member.
class TBandOrder {
  public:
    // Thrown by Turn to a band after one that failed: its work stops without a
    // message of its own.
    struct TStopped {};

    // Returns once every band before `band` is done; throws TStopped when a
    // band before it failed.
    void Turn(std::int64_t band);
    // Band `band` is done (after its turn; a band is done once).
    void Done(std::int64_t band);
    // Band `band` failed. Returns true when it is the first in order so far.
    bool Fail(std::int64_t band);
    // True when a band before `band` failed: it need not begin.
    bool After(std::int64_t band);
    // The first band that failed (the largest integer when none did).
    std::int64_t Failed();
    // Forgets the failure: the failed band and those after it may run again
    // (a band that failed for want of memory, run again on one thread).
    void Resume();

  private:
    std::mutex MbrMutex;
    std::condition_variable MbrChanged;
    std::int64_t MbrLngNext = 0;
    std::int64_t MbrLngFailed = std::numeric_limits<std::int64_t>::max();
};

}  // namespace gridsnip::detail
