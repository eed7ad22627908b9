// TBandOrder: the order in which numbered bands of work are handed on.
#include "files/TBandOrder.h"

#include <algorithm>

namespace gridsnip::detail {

// Waits until every band before `band` is done or a band before it failed. A band that itself
// failed (MbrLngFailed == band) still gets its turn.
void TBandOrder::Turn(std::int64_t band) {
    std::unique_lock<std::mutex> lock(MbrMutex);
    MbrChanged.wait(lock, [&] { return MbrLngNext >= band || MbrLngFailed < band; });
    if (MbrLngFailed < band) {
        throw TStopped{};
    }
}

void TBandOrder::Done(std::int64_t band) {
    {
        const std::lock_guard<std::mutex> lock(MbrMutex);
        // Done(3) sets the next band to 4. The max keeps the count from going back.
        MbrLngNext = std::max(MbrLngNext, band + 1);
    }
    MbrChanged.notify_all();
}

bool TBandOrder::Fail(std::int64_t band) {
    bool first;
    {
        const std::lock_guard<std::mutex> lock(MbrMutex);
        // True only for a band earlier than every failure so far: Fail(5) then Fail(2) both return
        // true, but a later Fail(7) returns false.
        first = band < MbrLngFailed;
        MbrLngFailed = std::min(MbrLngFailed, band);
    }
    MbrChanged.notify_all();
    return first;
}

bool TBandOrder::After(std::int64_t band) {
    const std::lock_guard<std::mutex> lock(MbrMutex);
    return MbrLngFailed < band;
}

std::int64_t TBandOrder::Failed() {
    const std::lock_guard<std::mutex> lock(MbrMutex);
    return MbrLngFailed;
}

void TBandOrder::Resume() {
    const std::lock_guard<std::mutex> lock(MbrMutex);
    // MbrLngNext is kept, so bands already done stay done.
    MbrLngFailed = std::numeric_limits<std::int64_t>::max();
}

}  // namespace gridsnip::detail
