// TWindowSink: where the reader hands the window of a grid, row by row.
#include "files/TWindowSink.h"

#include "files/TWindowLane.h"

namespace gridsnip::detail {

std::unique_ptr<TWindowLane> TWindowSink::Lane() {
    return nullptr;
}

TCellPlacer* TWindowSink::Placer() {
    return nullptr;
}

}  // namespace gridsnip::detail
