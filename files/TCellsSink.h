// TCellsSink: a window's values into one row-major block of doubles.
#pragma once

#include <cstdint>
#include <memory>

#include "files/TCellPlacer.h"
#include "files/TWindowLane.h"
#include "files/TWindowSink.h"

namespace gridsnip::detail {

// For callers that hand the values on as one array (the Python package):
// each value parsed by the full rule into its place, row 0 of the window
// first. The block is the caller's (given, of the window's size), or had at
// Begin: at once from a checked file (filled in bands on every thread, the
// lanes allocating nothing), grown as the values arrive from a stream
// (doubling, up to the window's size), so that a header's claim alone
// allocates nothing.
class TCellsSink : public TWindowSink, private TCellPlacer {
  public:
    // Into a block of its own.
    TCellsSink() = default;
    // Into the caller's block of at least the window's cells.
    explicit TCellsSink(double* into) : MbrPtrInto(into) {}

    void Header(const TARCGISScanner::THeader&) override {}
    void Begin(const TGridWindow& window, bool held) override;
    const char* Take(const char* first, const char* safe, std::int64_t& count, const char*& bad,
                     const char*& badEnd) override;
    void EndRow() override {}
    std::unique_ptr<TWindowLane> Lane() override;
    TCellPlacer* Placer() override { return this; }
    void Finish() override {}

    // The block of its own, once every value is in (after Finish).
    std::unique_ptr<double[]> Release() { return std::move(MbrPtrOwn); }

  private:
    void Place(std::int64_t cell, const double* values, std::int64_t count) override;
    double Bytes(std::int64_t columns, std::int64_t rows) const override {
        return 8.0 * static_cast<double>(columns) * static_cast<double>(rows);
    }
    void Reserve(std::int64_t capacity);

    double* MbrPtrInto = nullptr;  // where the window's cells go
    std::unique_ptr<double[]> MbrPtrOwn;
    std::int64_t MbrLngColumns = 0;
    std::int64_t MbrLngExpected = 0, MbrLngSize = 0, MbrLngCapacity = 0;
};

}  // namespace gridsnip::detail
