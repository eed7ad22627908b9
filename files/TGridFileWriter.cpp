// TGridFileWriter: cells written as an ArcGIS ASCII grid, whole or band by band, to a file replaced
// whole.
#include "files/TGridFileWriter.h"

#include <gridsnip/grid/TGridError.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <locale>
#include <utility>

#include "files/TARCGISHeaderWriter.h"
#include "numbers/TNumberWriter.h"

namespace gridsnip::detail {

namespace {

constexpr std::int64_t kMostCells = std::numeric_limits<std::int32_t>::max();

// The counts, refused before any file is touched.
std::int64_t Checked(std::int64_t count) {
    if (count < 1 || count > kMostCells) {
        throw TGridError("Grid size is out of range in TGridFileWriter::TGridFileWriter");
    }
    return count;
}

}  // namespace

TGridFileWriter::TGridFileWriter(const std::string& name, std::int64_t rows, std::int64_t columns,
                                 double west, double south, double cellSize, double noData,
                                 bool signals)
    : MbrRows(Checked(rows)),
      MbrColumns(Checked(columns)),
      MbrOutput(name),
      MbrBuffer(MbrOutput),
      MbrOut(&MbrBuffer) {
    if (!signals) {
        MbrOutput.LeaveSignals();
    }
    MbrOutput.Open();
    MbrOut.imbue(std::locale::classic());
    // The output's own failure passes through the stream as it was thrown.
    MbrOut.exceptions(std::ios_base::badbit);
    TARCGISHeaderWriter::Write(MbrOut, static_cast<std::int32_t>(columns),
                               static_cast<std::int32_t>(rows), west, south, cellSize, noData,
                               TNumberWriter::TRule::Exact);
}

void TGridFileWriter::BeforeReplace(std::function<void()> check) {
    MbrOutput.BeforeReplace(std::move(check));
}

void TGridFileWriter::WriteRows(const double* values, std::size_t rows) {
    // Compared as unsigned: a band larger than any grid is refused too.
    if (rows > static_cast<std::uint64_t>(MbrRows - MbrWritten)) {
        throw TGridError("Rows past the grid's end in TGridFileWriter::WriteRows");
    }
    const std::int64_t columns = MbrColumns;
    TRowTextWriter::Write([&](std::int64_t y) { return values + y * columns; },
                          static_cast<std::int64_t>(rows), columns, ' ',
                          [&](const char* data, std::size_t size) {
                              MbrOut.write(data, static_cast<std::streamsize>(size));
                          },
                          MbrBands);
    MbrWritten += static_cast<std::int64_t>(rows);
}

void TGridFileWriter::Finish() {
    if (MbrWritten != MbrRows) {
        throw TGridError("Rows missing before the grid's end in TGridFileWriter::Finish");
    }
    MbrBuffer.Close();
}

void TGridFileWriter::Write(const std::string& name, const double* values, std::size_t rows,
                            std::size_t columns, double west, double south, double cellSize,
                            double noData, bool signals, std::function<void()> beforeReplace) {
    // Sizes beyond int64 are beyond any grid: clamped, then refused by the check.
    const auto count = [](std::size_t n) {
        return static_cast<std::int64_t>(
            std::min<std::uint64_t>(n, static_cast<std::uint64_t>(kMostCells) + 1));
    };
    TGridFileWriter writer(name, count(rows), count(columns), west, south, cellSize, noData,
                           signals);
    if (beforeReplace) {
        writer.BeforeReplace(std::move(beforeReplace));
    }
    writer.WriteRows(values, rows);
    writer.Finish();
}

}  // namespace gridsnip::detail
