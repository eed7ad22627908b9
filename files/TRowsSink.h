// TRowsSink: a window's values into the rows of a new map.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <gridsnip/grid/TMap.h>
#include "files/TCellPlacer.h"
#include "files/TGridMap.h"
#include "files/TWindowLane.h"
#include "files/TWindowSink.h"

namespace gridsnip::detail {

// The library's map loads: each value parsed by the full rule into its row.
// From a checked file every row is had at Begin (so the lanes' threads
// allocate nothing) and the rows are filled in bands on every thread; from a
// stream the rows grow as their values arrive, so a header's claim alone
// allocates nothing. Finish makes the map: the whole grid's (TGridMap::Whole)
// or the window's (TGridMap::Window).
class TRowsSink : public TWindowSink, private TCellPlacer {
  public:
    // `whole`: the window is the whole grid, placed by the header's edges.
    explicit TRowsSink(bool whole) : MbrBoolWhole(whole) {}

    void Header(const TARCGISScanner::THeader& header) override { MbrHeader = header; }
    void Begin(const TGridWindow& window, bool held) override;
    const char* Take(const char* first, const char* safe, std::int64_t& count, const char*& bad,
                     const char*& badEnd) override;
    void EndRow() override;
    std::unique_ptr<TWindowLane> Lane() override;
    TCellPlacer* Placer() override { return this; }
    void Finish() override;

    // The map, once Finish was called.
    std::unique_ptr<TMap> MbrMap;

  private:
    // A run of cells into its rows, each row filled from its front.
    void Place(std::int64_t cell, const double* values, std::int64_t count) override;
    // A row costs its cells and a vector with the allocator's header.
    double Bytes(std::int64_t columns, std::int64_t rows) const override {
        return static_cast<double>(rows) *
               (8.0 * static_cast<double>(columns) + sizeof(std::vector<double>) + 32.0);
    }

    bool MbrBoolWhole;
    TARCGISScanner::THeader MbrHeader;
    std::optional<TGridWindow> MbrWindow;
    TGridMap::TRows MbrRows;
    std::size_t MbrSizeRow = 0;      // the row Take fills
    std::size_t MbrSizeReserve = 0;  // room for a row that begins (a stream's rows)
};

}  // namespace gridsnip::detail
