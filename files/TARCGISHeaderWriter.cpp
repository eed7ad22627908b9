// TARCGISHeaderWriter: the six header lines of an ArcGIS ASCII grid, written in one place.
#include "files/TARCGISHeaderWriter.h"

namespace gridsnip::detail {

void TARCGISHeaderWriter::Write(std::ostream& out, std::int32_t columns, std::int32_t rows,
                                double west, double south, double cellSize, double noData,
                                TNumberWriter::TRule rule) {
    // The counts go out as the stream writes integers; std::endl ends and flushes each line.
    out << "ncols " << columns << std::endl;
    out << "nrows " << rows << std::endl;
    // Only the two corners get width 8; cellsize and NODATA_value get width 0.
    const struct {
        const char* tag;
        double value;
        int width;
    } items[] = {{"xllcorner ", west, 8},
                 {"yllcorner ", south, 8},
                 {"cellsize ", cellSize, 0},
                 {"NODATA_value ", noData, 0}};
    for (const auto& item : items) {
        out << item.tag;
        // `rule` chooses between the stream's own settings and the exact rule for every double.
        TNumberWriter::WriteValue(out, item.value, item.width, rule);
        out << std::endl;
    }
}

}  // namespace gridsnip::detail
