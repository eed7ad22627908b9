// TGridWindow: which cells a window between two corners holds, found from the header alone.
#pragma once

#include <cstdint>
#include <memory>

#include <gridsnip/grid/TAxis.h>
#include "files/TARCGISScanner.h"

namespace gridsnip::detail {

// The cells that TMapTools::Extract cuts between two corners from the grid the
// header describes, found without building the grid: the edges are formed as
// the reader forms them (TEdgeRule::Form) and the lookup rule is applied to
// them as they come (TEdgeRule::TLookup). Costs at most one pass over the column
// edges and one over the row edges, each stopping once both corners are held
// (corners near the lower-left corner cost a few edges, whatever the header
// claims); stores nothing of the grid.
class TGridWindow {
  public:
    TGridWindow(const TARCGISScanner::THeader& header, double x1, double y1, double x2, double y2);
    // The cells of columns west .. west + columns - 1 and rows north ..
    // north + rows - 1, which the caller found inside the grid (a whole load
    // is the window of every cell).
    static TGridWindow Cells(const TARCGISScanner::THeader& header, std::int32_t west,
                             std::int32_t north, std::int32_t columns, std::int32_t rows);

    // False when a corner lies outside the grid (or is not a number).
    bool Inside() const { return MbrBoolInside; }
    // The window's columns West .. East and rows North .. South, both ends in.
    std::int32_t West() const { return MbrWest; }
    std::int32_t East() const { return MbrEast; }
    std::int32_t North() const { return MbrNorth; }
    std::int32_t South() const { return MbrSouth; }
    std::int32_t Columns() const { return MbrEast - MbrWest + 1; }
    std::int32_t Rows() const { return MbrSouth - MbrNorth + 1; }

    // The window's western and southern edges as a map of the window derives
    // them from its cell centres (what the writer writes as xllcorner and
    // yllcorner). Only for a window Inside.
    void Corner(double& west, double& south) const;

    // The source's cell-centre axes over the window's columns (X) and rows
    // (Y), point for point as the loaded grid holds them (new axes, the
    // caller's). Costs one pass over each edge axis. Only for a window Inside.
    std::unique_ptr<TAxis> XCentres() const;
    std::unique_ptr<TAxis> YCentres() const;

  private:
    explicit TGridWindow(const TARCGISScanner::THeader& header) : MbrHeader(header) {}

    TARCGISScanner::THeader MbrHeader;
    bool MbrBoolInside = false;
    std::int32_t MbrWest = 0, MbrEast = 0, MbrNorth = 0, MbrSouth = 0;
};

}  // namespace gridsnip::detail
