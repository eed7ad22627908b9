// TGridWindow: which cells a window between two corners holds, found from the header alone.
#include "files/TGridWindow.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gridsnip/grid/TAxisTools.h>
#include "grid/TEdgeRule.h"

namespace gridsnip::detail {

namespace {

// The segments that the axis lookup picks for two ordinates on an edge axis of
// `segments` + 1 points formed by successive addition from `start` (reversed:
// the points come out from the last index to the first, as Y edges do), -1 for
// an ordinate outside the axis. The step is the cell size, positive, so the
// walk stops once both ordinates are held (TEdgeRule::Form): corners near the
// start cost a few edges however many the header claims. Nothing is stored.
void LookUp(double start, double step, std::int32_t segments, bool reversed,
            const double (&ordinates)[2], std::int32_t (&found)[2]) {
    TEdgeRule::TLookup lookups[2] = {TEdgeRule::TLookup(ordinates[0]),
                                     TEdgeRule::TLookup(ordinates[1])};
    // An ordinate that no segment can hold needs no walk to be refused: one
    // before the first edge (the edges never decrease), one beyond where the
    // last edge can lie, or one that is not a number. So corners outside a
    // grid whose header claims billions of cells are refused at once.
    const TEdgeRule::TReach reach = TEdgeRule::Reach(start, step, segments);
    const auto beyond = [&](double v) {
        return !(v >= start) || static_cast<long double>(v) > reach.MbrLast + reach.MbrSlack;
    };
    const bool settled[2] = {beyond(ordinates[0]), beyond(ordinates[1])};
    double previous = start;
    TEdgeRule::Form(start, step, segments, [&](std::int32_t k, double edge) {
        if (k > 0) {
            const std::int32_t index = reversed ? segments - k : k - 1;
            lookups[0].Offer(index, previous, edge);
            lookups[1].Offer(index, previous, edge);
        }
        previous = edge;
        return !((settled[0] || lookups[0].Held()) && (settled[1] || lookups[1].Held()));
    });
    for (int k = 0; k < 2; ++k) {
        found[k] = lookups[k].Result(start, previous);
    }
}

// Edges a and a + 1 (in axis order) of an axis formed as LookUp forms it; the
// walk stops once both are formed.
void EdgesAt(double start, double step, std::int32_t segments, bool reversed, std::int32_t a,
             double (&edges)[2]) {
    int missing = 2;
    TEdgeRule::Form(start, step, segments, [&](std::int32_t k, double edge) {
        const std::int32_t index = reversed ? segments - k : k;
        if (index == a || index == a + 1) {
            edges[index - a] = edge;
            --missing;
        }
        return missing > 0;
    });
}

// The centre between two edges, by the grid model's own conversion.
double Centre(double a, double b, char direction) {
    TAxis edges(1.0);
    if (direction == 'X') {
        edges.AddPoint(a, 0.0);
        edges.AddPoint(b, 0.0);
    } else {
        edges.AddPoint(0.0, a);
        edges.AddPoint(0.0, b);
    }
    const std::unique_ptr<TAxis> centres(TAxisTools::IntervalsToPoints(&edges, direction));
    const TPoint* point = centres->GetPoint(0);
    return direction == 'X' ? point->MbrDblX : point->MbrDblY;
}

}  // namespace

TGridWindow::TGridWindow(const TARCGISScanner::THeader& header, double x1, double y1, double x2,
                         double y2)
    : MbrHeader(header) {
    std::int32_t columns[2];
    std::int32_t rows[2];
    LookUp(header.MbrDblXCorner, header.MbrDblCellSize, header.MbrLngColumns, false, {x1, x2},
           columns);
    LookUp(header.MbrDblYCorner, header.MbrDblCellSize, header.MbrLngRows, true, {y1, y2}, rows);
    MbrBoolInside = columns[0] >= 0 && columns[1] >= 0 && rows[0] >= 0 && rows[1] >= 0;
    MbrWest = std::min(columns[0], columns[1]);
    MbrEast = std::max(columns[0], columns[1]);
    MbrNorth = std::min(rows[0], rows[1]);
    MbrSouth = std::max(rows[0], rows[1]);
}

TGridWindow TGridWindow::Cells(const TARCGISScanner::THeader& header, std::int32_t west,
                               std::int32_t north, std::int32_t columns, std::int32_t rows) {
    TGridWindow window(header);
    window.MbrBoolInside = true;
    window.MbrWest = west;
    window.MbrEast = west + columns - 1;
    window.MbrNorth = north;
    window.MbrSouth = north + rows - 1;
    return window;
}

void TGridWindow::Corner(double& west, double& south) const {
    const TARCGISScanner::THeader& h = MbrHeader;
    const double cell = h.MbrDblCellSize;
    // The window's first column centre, and its first and last row centres,
    // from the source's edges around them.
    double x[2], north[2], last[2];
    EdgesAt(h.MbrDblXCorner, cell, h.MbrLngColumns, false, MbrWest, x);
    EdgesAt(h.MbrDblYCorner, cell, h.MbrLngRows, true, MbrNorth, north);
    EdgesAt(h.MbrDblYCorner, cell, h.MbrLngRows, true, MbrSouth, last);
    const double firstX = Centre(x[0], x[1], 'X');
    const double firstY = Centre(north[0], north[1], 'Y');
    const double lastY = Centre(last[0], last[1], 'Y');
    // The window's edges around those centres, as TMap derives them; the
    // writer takes the lower Y end as the southern edge.
    const TEdgeRule::TStart xStart = TEdgeRule::StartAround(firstX, firstY, firstY, cell, 'X');
    const TEdgeRule::TStart yStart = TEdgeRule::StartAround(firstX, firstY, lastY, cell, 'Y');
    double lastEdge = yStart.MbrDblY;
    TEdgeRule::Form(yStart.MbrDblY, yStart.MbrDblYStep, Rows(),
                    [&](std::int32_t, double y) { lastEdge = y; });
    west = xStart.MbrDblX;
    south = yStart.MbrDblY < lastEdge ? yStart.MbrDblY : lastEdge;
}

std::unique_ptr<TAxis> TGridWindow::XCentres() const {
    const TARCGISScanner::THeader& h = MbrHeader;
    // X edges carry the grid's northern edge as their Y, as the reader builds them.
    double northernEdge = h.MbrDblYCorner;
    TEdgeRule::Form(h.MbrDblYCorner, h.MbrDblCellSize, h.MbrLngRows,
                    [&](std::int32_t, double y) { northernEdge = y; });
    TAxis edges(h.MbrDblCellSize);
    edges.Reserve(Columns() + 1);
    TEdgeRule::Form(h.MbrDblXCorner, h.MbrDblCellSize, MbrEast + 1, [&](std::int32_t k, double x) {
        if (k >= MbrWest) {
            edges.AddPoint(x, northernEdge);
        }
    });
    return std::unique_ptr<TAxis>(TAxisTools::IntervalsToPoints(&edges, 'X'));
}

std::unique_ptr<TAxis> TGridWindow::YCentres() const {
    const TARCGISScanner::THeader& h = MbrHeader;
    // Y edges run from the north: edge index i is the (rows - i)-th sum from
    // the southern edge. Only the window's are kept, north first.
    std::vector<double> kept(static_cast<std::size_t>(Rows()) + 1);
    TEdgeRule::Form(h.MbrDblYCorner, h.MbrDblCellSize, h.MbrLngRows - MbrNorth,
                    [&](std::int32_t k, double y) {
                        const std::int32_t index = h.MbrLngRows - k;
                        if (index <= MbrSouth + 1) {
                            kept[static_cast<std::size_t>(index - MbrNorth)] = y;
                        }
                    });
    TAxis edges(h.MbrDblCellSize);
    edges.Reserve(Rows() + 1);
    for (const double y : kept) {
        edges.AddPoint(h.MbrDblXCorner, y);
    }
    return std::unique_ptr<TAxis>(TAxisTools::IntervalsToPoints(&edges, 'Y'));
}

}  // namespace gridsnip::detail
