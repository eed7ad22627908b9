// TCellsSink: a window's values into one row-major block of doubles.
#include "files/TCellsSink.h"

#include <algorithm>
#include <cstring>

#include "files/TCellParse.h"

namespace gridsnip::detail {

namespace {

// A stream's block starts this small: until the values arrive, the header's
// counts are only a claim.
constexpr std::int64_t kFirstReserve = std::int64_t{1} << 16;

// One thread's bands, each written at its place in the block.
class TCellsLane : public TWindowLane {
  public:
    TCellsLane(double* block, std::int64_t columns) : MbrPtrBlock(block), MbrLngColumns(columns) {}

    void BeginBand(std::int64_t, std::int64_t row, TBandOrder&) override {
        MbrPtrAt = MbrPtrBlock + row * MbrLngColumns;
    }
    const char* Take(const char* first, const char* safe, std::int64_t& count, const char*& bad,
                     const char*& badEnd) override {
        return TCellParse::Tokens(first, safe, count, bad, badEnd,
                                  [&](double value) { *MbrPtrAt++ = value; });
    }
    void EndRow() override {}
    void EndBand() override {}

  private:
    double* MbrPtrBlock;
    std::int64_t MbrLngColumns;
    double* MbrPtrAt = nullptr;
};

}  // namespace

void TCellsSink::Begin(const TGridWindow& window, bool held) {
    MbrLngColumns = window.Columns();
    MbrLngExpected = std::int64_t{window.Columns()} * window.Rows();
    MbrLngSize = 0;
    if (MbrPtrInto != nullptr) {
        MbrLngCapacity = MbrLngExpected;
        return;
    }
    Reserve(held ? std::min(MbrLngExpected, kFirstReserve) : MbrLngExpected);
}

void TCellsSink::Reserve(std::int64_t capacity) {
    // Not zeroed: every cell is written before the block is handed out.
    std::unique_ptr<double[]> values(new double[static_cast<std::size_t>(capacity)]);
    if (MbrLngSize > 0) {
        std::memcpy(values.get(), MbrPtrOwn.get(),
                    static_cast<std::size_t>(MbrLngSize) * sizeof(double));
    }
    MbrPtrOwn = std::move(values);
    MbrPtrInto = MbrPtrOwn.get();
    MbrLngCapacity = capacity;
}

const char* TCellsSink::Take(const char* first, const char* safe, std::int64_t& count,
                             const char*& bad, const char*& badEnd) {
    return TCellParse::Tokens(first, safe, count, bad, badEnd, [&](double value) {
        if (MbrLngSize == MbrLngCapacity) {
            Reserve(std::min(MbrLngExpected, std::max<std::int64_t>(1, MbrLngCapacity * 2)));
        }
        MbrPtrInto[MbrLngSize++] = value;
    });
}

void TCellsSink::Place(std::int64_t cell, const double* values, std::int64_t count) {
    std::memcpy(MbrPtrInto + cell, values, static_cast<std::size_t>(count) * sizeof(double));
}

std::unique_ptr<TWindowLane> TCellsSink::Lane() {
    return std::make_unique<TCellsLane>(MbrPtrInto, MbrLngColumns);
}

}  // namespace gridsnip::detail
