// TBandScheduler: bands on every thread to be had, the first failure in band order, the order kept.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "files/TBandScheduler.h"

using namespace gridsnip::detail;

namespace {

// Bands that hand on their number in turn; `fail(band, first)` may throw.
struct TLog {
    std::mutex MbrMutex;
    std::vector<std::int64_t> MbrVecOut;  // bands handed on, in the order they were
    std::atomic<int> MbrIntMade{0};
    std::atomic<int> MbrIntLive{0};  // workers not yet destroyed
};

class TLogWorker : public TBandScheduler::TWorker {
  public:
    TLogWorker(TLog& log, std::function<void(std::int64_t)> fail, bool repeatable)
        : MbrLog(log), MbrFail(std::move(fail)), MbrBoolRepeatable(repeatable) {
        ++MbrLog.MbrIntLive;
    }
    ~TLogWorker() override { --MbrLog.MbrIntLive; }
    void Band(std::int64_t band, TBandOrder& order) override {
        MbrFail(band);
        order.Turn(band);
        const std::lock_guard<std::mutex> lock(MbrLog.MbrMutex);
        MbrLog.MbrVecOut.push_back(band);
    }
    bool Repeatable() const override { return MbrBoolRepeatable; }

  private:
    TLog& MbrLog;
    std::function<void(std::int64_t)> MbrFail;
    bool MbrBoolRepeatable;
};

std::vector<std::int64_t> Upto(std::int64_t n) {
    std::vector<std::int64_t> bands;
    for (std::int64_t k = 0; k < n; ++k) {
        bands.push_back(k);
    }
    return bands;
}

}  // namespace

// The first band that fails, in band order, decides the message; the bands
// before it are handed on in order, none after it.
TEST(TBandScheduler, FirstFailureInBandOrderPassesOn) {
    for (unsigned threads : {1u, 2u, 4u}) {
        TLog log;
        const auto fail = [](std::int64_t band) {
            if (band == 23) {
                throw std::runtime_error("band 23");
            }
            if (band == 7) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let 23 fail first
                throw std::runtime_error("band 7");
            }
        };
        try {
            TBandScheduler::Run(40, threads, [&] {
                ++log.MbrIntMade;
                return std::make_unique<TLogWorker>(log, fail, true);
            });
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "band 7") << threads;
        }
        EXPECT_EQ(log.MbrVecOut, Upto(7)) << threads;
        EXPECT_EQ(log.MbrIntMade, static_cast<int>(threads));
    }
}

// A band short of memory while several threads ran is done again, with the
// bands after it, by the calling thread alone, the other threads' workers
// (their buffers) let go first; a band that handed part of itself on is not,
// and its failure passes on.
TEST(TBandScheduler, BandShortOfMemoryIsDoneAgainAlone) {
    if (std::thread::hardware_concurrency() < 2) {
        GRIDSNIP_SKIP("one-processor", "one processor: no second thread to have");
    }
    for (const bool repeatable : {true, false}) {
        TLog log;
        std::atomic<bool> failed{false};
        int liveAgain = 0;  // workers alive when band 5 is done again
        const auto fail = [&](std::int64_t band) {
            if (band == 5 && failed) {
                liveAgain = log.MbrIntLive;
            }
            if (band == 5 && !failed.exchange(true)) {
                throw std::bad_alloc();
            }
        };
        bool threw = false;
        try {
            TBandScheduler::Run(
                12, 2, [&] { return std::make_unique<TLogWorker>(log, fail, repeatable); });
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        EXPECT_EQ(threw, !repeatable);
        EXPECT_EQ(log.MbrVecOut, Upto(repeatable ? 12 : 5));
        EXPECT_EQ(liveAgain, repeatable ? 1 : 0);
    }
}

// No buffers for a second thread: the calling thread does every band; none
// for the calling thread: std::bad_alloc, nothing done.
TEST(TBandScheduler, ThreadsWithoutBuffersLeaveTheirBands) {
    TLog log;
    int made = 0;
    TBandScheduler::Run(9, 4, [&]() -> std::unique_ptr<TBandScheduler::TWorker> {
        if (made++ > 0) {
            throw std::bad_alloc();
        }
        return std::make_unique<TLogWorker>(
            log, [](std::int64_t) {}, true);
    });
    EXPECT_EQ(log.MbrVecOut, Upto(9));
    EXPECT_THROW(
        TBandScheduler::Run(
            9, 4, []() -> std::unique_ptr<TBandScheduler::TWorker> { throw std::bad_alloc(); }),
        std::bad_alloc);
}
