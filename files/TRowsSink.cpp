// TRowsSink: a window's values into the rows of a new map.
#include "files/TRowsSink.h"

#include <algorithm>

#include "files/TCellParse.h"

namespace gridsnip::detail {

namespace {

// Until one full row has arrived from a stream, ncols is only a claim: rows
// start this small.
constexpr std::size_t kFirstRowReserve = std::size_t{1} << 16;

// One thread's bands: rows had at Begin, each emptied when its first values
// come (a band may be walked again after a failure; the rows of other bands
// are never touched).
class TRowsLane : public TWindowLane {
  public:
    explicit TRowsLane(TGridMap::TRows& rows) : MbrRows(rows) {}

    void BeginBand(std::int64_t, std::int64_t row, TBandOrder&) override {
        MbrSizeRow = static_cast<std::size_t>(row);
        MbrBoolFresh = true;
    }
    const char* Take(const char* first, const char* safe, std::int64_t& count, const char*& bad,
                     const char*& badEnd) override {
        std::vector<double>& row = MbrRows[MbrSizeRow];
        if (MbrBoolFresh) {
            row.clear();  // keeps the room had at Begin
            MbrBoolFresh = false;
        }
        return TCellParse::Tokens(first, safe, count, bad, badEnd,
                                  [&](double value) { row.push_back(value); });
    }
    void EndRow() override {
        ++MbrSizeRow;
        MbrBoolFresh = true;
    }
    void EndBand() override {}

  private:
    TGridMap::TRows& MbrRows;
    std::size_t MbrSizeRow = 0;
    bool MbrBoolFresh = true;  // the row has had no value yet
};

}  // namespace

void TRowsSink::Begin(const TGridWindow& window, bool held) {
    MbrWindow.emplace(window);
    const auto width = static_cast<std::size_t>(window.Columns());
    if (held) {
        MbrSizeReserve = std::min(width, kFirstRowReserve);
        return;
    }
    // Every row can be had now, by this thread (phase 1 found every value,
    // or the body holds them all), and only when all of it can: the rows are
    // reserved, not filled, so the threads that parse their values touch
    // their memory first.
    TGridMap::TRows rows(static_cast<std::size_t>(window.Rows()));
    for (std::vector<double>& row : rows) {
        row.reserve(width);
    }
    MbrRows = std::move(rows);
    MbrSizeReserve = width;
}

const char* TRowsSink::Take(const char* first, const char* safe, std::int64_t& count,
                            const char*& bad, const char*& badEnd) {
    if (MbrSizeRow == MbrRows.size()) {
        MbrRows.emplace_back();
    }
    std::vector<double>& row = MbrRows[MbrSizeRow];
    if (row.capacity() == 0) {
        row.reserve(MbrSizeReserve);
    }
    return TCellParse::Tokens(first, safe, count, bad, badEnd,
                              [&](double value) { row.push_back(value); });
}

void TRowsSink::EndRow() {
    // Once a whole row has arrived, the next ones are known to be as long.
    if (MbrSizeRow < MbrRows.size()) {
        MbrSizeReserve = MbrRows[MbrSizeRow].size();
    }
    ++MbrSizeRow;
}

void TRowsSink::Place(std::int64_t cell, const double* values, std::int64_t count) {
    const auto width = static_cast<std::int64_t>(MbrWindow->Columns());
    auto row = static_cast<std::size_t>(cell / width);
    // Within the room had at Begin: nothing is allocated.
    for (std::int64_t column = cell % width; count > 0; column = 0, ++row) {
        const std::int64_t n = std::min(count, width - column);
        MbrRows[row].insert(MbrRows[row].end(), values, values + n);
        values += n;
        count -= n;
    }
}

std::unique_ptr<TWindowLane> TRowsSink::Lane() {
    return std::make_unique<TRowsLane>(MbrRows);
}

void TRowsSink::Finish() {
    MbrMap = MbrBoolWhole ? TGridMap::Whole(MbrHeader, std::move(MbrRows))
                          : TGridMap::Window(MbrHeader, *MbrWindow, std::move(MbrRows));
}

}  // namespace gridsnip::detail
