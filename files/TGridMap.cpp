// TGridMap: the map of a whole grid or of a window, placed as the header says.
#include "files/TGridMap.h"

#include <gridsnip/grid/TAxis.h>
#include "grid/TEdgeRule.h"

namespace gridsnip::detail {

namespace {

using THeader = TARCGISScanner::THeader;

// The edge axes, as the header places them: Y edges from the southern edge
// (last point) northward, X edges from the western edge eastward, both by
// successive addition of the cell size. X edges carry the northern edge as Y.
std::unique_ptr<TAxis> MakeYEdges(const THeader& header) {
    auto edges = std::make_unique<TAxis>(header.MbrDblCellSize, header.MbrLngRows + 1);
    TEdgeRule::Form(header.MbrDblYCorner, header.MbrDblCellSize, header.MbrLngRows,
                    [&](std::int32_t k, double y) {
                        edges->SetPoint(header.MbrLngRows - k, new TPoint(header.MbrDblXCorner, y));
                    });
    return edges;
}

std::unique_ptr<TAxis> MakeXEdges(const THeader& header, double northernEdge) {
    auto edges = std::make_unique<TAxis>(header.MbrDblCellSize, header.MbrLngColumns + 1);
    TEdgeRule::Form(
        header.MbrDblXCorner, header.MbrDblCellSize, header.MbrLngColumns,
        [&](std::int32_t k, double x) { edges->SetPoint(k, new TPoint(x, northernEdge)); });
    return edges;
}

}  // namespace

std::unique_ptr<TMap> TGridMap::Whole(const THeader& header, TRows rows) {
    auto map = std::make_unique<TMap>(header.MbrDblCellSize);
    map->MbrVecValues = std::move(rows);
    map->MbrLngXDim = header.MbrLngColumns;
    map->MbrLngYDim = header.MbrLngRows;
    map->MbrDblNoData = header.MbrDblNoData;
    const std::unique_ptr<TAxis> yEdges = MakeYEdges(header);
    const std::unique_ptr<TAxis> xEdges = MakeXEdges(header, yEdges->GetPoint(0)->MbrDblY);
    map->SetXAxisInterval(xEdges.get());
    map->SetYAxisInterval(yEdges.get());
    return map;
}

std::unique_ptr<TMap> TGridMap::Window(const THeader& header, const TGridWindow& window,
                                       TRows rows) {
    const std::unique_ptr<TAxis> x = window.XCentres();
    const std::unique_ptr<TAxis> y = window.YCentres();
    // The rows read become the map's: no block of the window's size is made
    // beside them (the axes' constructor would fill one with -9999 first).
    auto map = std::make_unique<TMap>(header.MbrDblCellSize);
    map->MbrLngXDim = x->GetSize();
    map->MbrLngYDim = y->GetSize();
    map->SetXAxis(x.get());
    map->SetYAxis(y.get());
    map->MbrVecValues = std::move(rows);
    map->MbrDblNoData = header.MbrDblNoData;
    return map;
}

}  // namespace gridsnip::detail
