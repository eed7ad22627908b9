// TARCGISHeaderWriter: the six header lines of an ArcGIS ASCII grid, written in one place.
#include "files/TARCGISHeaderWriter.h"

void TARCGISHeaderWriter::Write(std::ostream& out, std::int32_t columns, std::int32_t rows,
                                double west, double south, double cellSize, double noData,
                                TNumberWriter::TRule rule) {
    out << "ncols " << columns << std::endl;
    out << "nrows " << rows << std::endl;
    out << "xllcorner ";
    TNumberWriter::WriteValue(out, west, 8, rule);
    out << std::endl;
    out << "yllcorner ";
    TNumberWriter::WriteValue(out, south, 8, rule);
    out << std::endl;
    out << "cellsize ";
    TNumberWriter::WriteValue(out, cellSize, 0, rule);
    out << std::endl;
    out << "NODATA_value ";
    TNumberWriter::WriteValue(out, noData, 0, rule);
    out << std::endl;
}
