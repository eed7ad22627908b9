// TGridMap: the map of a whole grid or of a window, placed as the header says.
#pragma once

#include <memory>
#include <vector>

#include <gridsnip/grid/TMap.h>
#include "files/TARCGISScanner.h"
#include "files/TGridWindow.h"

namespace gridsnip::detail {

namespace TGridMap {

using TRows = std::vector<std::vector<double>>;

// The whole grid's map from its rows: edge axes formed from xllcorner,
// yllcorner and cellsize by successive addition, centre axes derived.
std::unique_ptr<TMap> Whole(const TARCGISScanner::THeader& header, TRows rows);
// A window's map: the source's centre points over the window, as
// TMapTools::Extract copies them, the window's rows, the source's marker.
std::unique_ptr<TMap> Window(const TARCGISScanner::THeader& header, const TGridWindow& window,
                             TRows rows);

}  // namespace TGridMap

}  // namespace gridsnip::detail
