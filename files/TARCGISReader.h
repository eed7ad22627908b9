// TARCGISReader: the one reader of ArcGIS ASCII grids, whole or by window, in bounded memory.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>

#include <gridsnip/grid/TMap.h>
#include "files/TARCGISScanner.h"
#include "files/TInput.h"
#include "files/TReadOptions.h"
#include "files/TWindowSink.h"

namespace gridsnip::detail {

// Reads a grid the way LoadARCGISFile does, with the same cells, header
// geometry and messages, for the library's loads and for the crop command.
//
// A positional input (a regular file) is opened as a TGridFile, read once:
// phase 1 checks the body on every processor and notes where rows lie
// (TBodyCheck, at most 65536 notes); phase 2 reads the window's rows in bands
// on every processor, into the sink. A whole load reads the body once, checked
// and parsed in one pass on every processor (TWholeLoad), where the body has
// the bytes for the cells the header claims and the memory for it is had;
// else by both phases. The file must
// stay the file that was checked: it is compared (TInput::CheckUnchanged)
// before phase 2, every MiB, and after its last byte. Any other input is read
// once, in order, through the same walk (TBodyWalk).
//
// Errors, in the order a sequential reader meets them: the header's messages;
// then the first bad value in file order before the last expected value, else
// the end-of-file message (values after the last expected one are never
// judged); then, for a window, "Ordinate is out of range in TAxis::GetIndex";
// the input's read message for a read error, or for a file found changed.
// Every thread is joined before a call returns, also when it throws.
class TARCGISReader {
  public:
    using TOptions = TReadOptions;

    // A grid's or a window's values in one row-major block, row 0 the
    // northernmost, with what places them: for callers that hand the values
    // on as one array.
    struct TCells {
        std::int32_t MbrLngColumns = 0, MbrLngRows = 0;
        // The header's xllcorner and yllcorner; for a window, the corner the
        // crop command writes for it (TGridWindow::Corner).
        double MbrDblWest = 0.0, MbrDblSouth = 0.0;
        double MbrDblCellSize = 0.0, MbrDblNoData = 0.0;  // the source's
        std::unique_ptr<double[]> MbrPtrValues;           // MbrLngRows x MbrLngColumns

        // The whole grid's block: the header's size and placing, and `values`.
        static TCells Whole(const TARCGISScanner::THeader& header,
                            std::unique_ptr<double[]> values);
    };

    // Hands the window between the corners (x1, y1) and (x2, y2), in any
    // order, to `sink` (TWindowSink gives the order of the calls). With
    // `corners` false no window is looked up: the input is only checked.
    // Memory: from a positional input 1 MiB a thread and at most 1 MiB of
    // notes, besides what the sink keeps; from a stream, the same.
    static void ReadWindow(TInput& input, double x1, double y1, double x2, double y2,
                           TWindowSink& sink, const TOptions& options, bool corners = true);

    // ReadWindow into a new map equal to TMapTools::Extract of the whole grid
    // between the corners `c1` and `c2`: the window's values and the source's
    // centre points over it. A null corner gives Extract's message once the
    // input has been checked. Memory: the window, besides what ReadWindow
    // needs.
    static std::unique_ptr<TMap> LoadWindow(TInput& input, const TPoint* c1, const TPoint* c2,
                                            const TOptions& options);

    // The whole grid as a new map: from a positional input in one pass on
    // every processor (or both phases, as above); from any other input in
    // order. Memory: the map, and 3 MiB a thread (1 MiB a thread besides the
    // notes by both phases).
    static std::unique_ptr<TMap> ReadWhole(TInput& input, const TOptions& options);

    // The values of the whole grid (ReadCells) or of the window between the
    // corners (ReadWindowCells), parsed straight into one block, with the
    // messages of ReadWhole and ReadWindow. From a positional input the block
    // is had at once, but only where the body has the bytes for every value
    // the header claims (a whole grid in one pass, as ReadWhole) or after
    // phase 1 found them (a window); from a stream
    // it grows as values arrive, so a header's claim alone allocates nothing.
    // Memory: the block, besides what ReadWindow needs.
    static TCells ReadCells(TInput& input, const TOptions& options);
    static TCells ReadWindowCells(TInput& input, double x1, double y1, double x2, double y2,
                                  const TOptions& options);

    // The stream forms: read in order from the stream's position, which is
    // left just after the last value read. The window form keeps only the
    // window's values.
    static std::unique_ptr<TMap> ReadWhole(std::istream& in);
    static std::unique_ptr<TMap> LoadWindow(std::istream& in, const TPoint* c1, const TPoint* c2);
};

}  // namespace gridsnip::detail
