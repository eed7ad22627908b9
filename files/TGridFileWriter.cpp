// TGridFileWriter: a block of cells written as an ArcGIS ASCII grid, to a file replaced whole.
#include "files/TGridFileWriter.h"

#include <cstdint>
#include <locale>
#include <ostream>

#include "files/TARCGISHeaderWriter.h"
#include "files/TOutputFile.h"
#include "files/TOutputStreamBuf.h"
#include "numbers/TNumberWriter.h"

namespace gridsnip::detail::TGridFileWriter {

void Write(const std::string& name, const double* values, std::size_t rows, std::size_t columns,
           double west, double south, double cellSize, double noData, bool signals) {
    TOutputFile output(name);
    if (!signals) {
        output.LeaveSignals();
    }
    TOutputStreamBuf buffer(output);
    std::ostream out(&buffer);
    out.imbue(std::locale::classic());
    // The output's own failure passes through the stream as it was thrown.
    out.exceptions(std::ios_base::badbit);
    TARCGISHeaderWriter::Write(out, static_cast<std::int32_t>(columns),
                               static_cast<std::int32_t>(rows), west, south, cellSize, noData,
                               TNumberWriter::TRule::Exact);
    TNumberWriter::WriteRows(out, values, rows, columns, ' ', TNumberWriter::TRule::Exact);
    buffer.Close();
}

}  // namespace gridsnip::detail::TGridFileWriter
