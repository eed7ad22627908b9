// TARCGISHeaderWriter: the six header lines of an ArcGIS ASCII grid, written in one place.
#pragma once

#include <cstdint>
#include <ostream>

#include "numbers/TNumberWriter.h"

namespace gridsnip::detail {

// The one home of the header's text, shared by the library's writers and the
// crop command, which differ only in how they write numbers.
namespace TARCGISHeaderWriter {

// Writes "ncols", "nrows", "xllcorner", "yllcorner", "cellsize" and
// "NODATA_value" lines, each the tag, one blank and the value, ended by a
// line end and a flush; the two corners right-aligned in a field of 8.
// Doubles are written by `rule` (the stream's own settings, or the exact
// rule); the two counts as the stream writes integers.
void Write(std::ostream& out, std::int32_t columns, std::int32_t rows, double west, double south,
           double cellSize, double noData, TNumberWriter::TRule rule);

}  // namespace TARCGISHeaderWriter

}  // namespace gridsnip::detail
