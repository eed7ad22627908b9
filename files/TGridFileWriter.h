// TGridFileWriter: cells written as an ArcGIS ASCII grid, whole or band by band, to a file replaced
// whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "files/TOutputFile.h"
#include "files/TOutputStreamBuf.h"
#include "files/TRowTextWriter.h"

namespace gridsnip::detail {

// The one writer of a grid file from cells held in memory. The text is what
// the command writes for a window: every number by the exact rule, '.' and no
// digit grouping whatever the global locale, each value followed by a blank,
// each row on a line, row 0 the northernmost. The header is written once, then
// the rows in order as they come, in bands of any size: the bytes are the same
// however the rows are cut. The text of each call's rows is made on every
// processor (TRowTextWriter, whose bound on memory holds beside the output's
// block of 1 MiB), and goes out in order. The file named `name` is replaced whole
// (TOutputFile): the text goes to a temporary file in its folder, flushed and
// renamed over the target by Finish once the last row is written; until then,
// and after any error, the target keeps its old content, and the destructor
// removes the temporary file. After a failure other than the row checks
// below, the writer can only be destroyed.
//
// Throws TSystemError ("Unable to open file NAME", "Unable to write file
// NAME"); std::bad_alloc; TGridError for rows that do not make the header's
// grid (each checked before anything is written).
class TGridFileWriter {
  public:
    // Opens the target, so that one that cannot be written fails before any
    // row is made, and writes the header of a grid of `rows` x `columns`
    // cells. `signals` false leaves the process's signal handlers alone
    // (TOutputFile::LeaveSignals). Throws "Grid size is out of range in
    // TGridFileWriter::TGridFileWriter" unless both counts are 1 to
    // 2147483647 (what a header can say and the reader takes).
    TGridFileWriter(const std::string& name, std::int64_t rows, std::int64_t columns, double west,
                    double south, double cellSize, double noData, bool signals);
    TGridFileWriter(const TGridFileWriter&) = delete;
    TGridFileWriter& operator=(const TGridFileWriter&) = delete;

    // `check` runs in Finish once the grid's text is flushed and closed, just
    // before the rename (TOutputFile::BeforeReplace): a host puts a companion
    // file in place there, so that no reader sees the new grid beside the old
    // companion, and a grid that fails to be written leaves the old one. If it
    // throws, the target keeps its old content and the exception passes on.
    void BeforeReplace(std::function<void()> check);

    // How the rows' text is made: threads and band size (tests split tiny
    // grids); by default on every processor.
    void Bands(const TRowTextWriter::TOptions& options) { MbrBands = options; }

    // Writes `rows` rows of `values` (row-major, the header's columns each)
    // after those written before; the first failure of the output passes on,
    // with nothing written after it. Throws "Rows past the grid's end in
    // TGridFileWriter::WriteRows" when they would go beyond the header's rows.
    void WriteRows(const double* values, std::size_t rows);

    // Once the last row is written: flushes the text, runs the check and puts
    // the file in place. Throws "Rows missing before the grid's end in
    // TGridFileWriter::Finish" while fewer rows than the header's were written.
    void Finish();

    // A whole grid, `rows` x `columns` values, at once: the constructor,
    // WriteRows and Finish, with `beforeReplace` as BeforeReplace where given.
    static void Write(const std::string& name, const double* values, std::size_t rows,
                      std::size_t columns, double west, double south, double cellSize,
                      double noData, bool signals, std::function<void()> beforeReplace = {});

  private:
    std::int64_t MbrRows;
    std::int64_t MbrColumns;
    std::int64_t MbrWritten = 0;  // rows so far
    TRowTextWriter::TOptions MbrBands;
    TOutputFile MbrOutput;
    TOutputStreamBuf MbrBuffer;
    std::ostream MbrOut;
};

}  // namespace gridsnip::detail
