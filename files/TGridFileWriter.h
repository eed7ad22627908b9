// TGridFileWriter: a block of cells written as an ArcGIS ASCII grid, to a file replaced whole.
#pragma once

#include <cstddef>
#include <string>

namespace gridsnip::detail::TGridFileWriter {

// Writes the header and `rows` x `columns` values (row by row, row 0 the
// northernmost, each row's columns side by side) as the command writes a
// window: every number by the exact rule, '.' and no digit grouping whatever
// the global locale, each value followed by a blank, each row on a line. The
// file named `name` is replaced whole (TOutputFile): the text goes to a
// temporary file in its folder, flushed and renamed over it once complete;
// on any error the file keeps its old content and the temporary file is
// removed. `signals` false leaves the process's signal handlers alone
// (TOutputFile::LeaveSignals). Throws TSystemError ("Unable to open file
// NAME", "Unable to write file NAME"); std::bad_alloc.
void Write(const std::string& name, const double* values, std::size_t rows, std::size_t columns,
           double west, double south, double cellSize, double noData, bool signals);

}  // namespace gridsnip::detail::TGridFileWriter
