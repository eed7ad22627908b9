// TMap: a rectangular grid of double values placed in space by an X and a Y axis.
#include <gridsnip/grid/TMap.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gridsnip/grid/TAxisTools.h>
#include <gridsnip/grid/TGridError.h>

#include "grid/TAxisSearch.h"

using gridsnip::detail::TAxisSearch;

namespace {

// The NoData value that every constructor starts with.
constexpr double kDefaultNoData = -9999.0;

// Deletes the map's four axes and clears their pointers.
void ReleaseAxes(TMap& map) {
    // Deleting a null pointer does nothing, so a map with some or none of its axes set can be
    // released. Each pointer is cleared, so a later release or a destructor call does not delete
    // twice.
    for (TAxis** axis :
         {&map.MbrPtrXAxis, &map.MbrPtrYAxis, &map.MbrPtrXAxisInterval, &map.MbrPtrYAxisInterval}) {
        delete *axis;
        *axis = nullptr;
    }
}

// Replaces one direction's pair of axes with a copy of `given` and the axis
// `derive` makes from it; nothing changes if anything throws.
void ReplaceAxes(const TAxis* given, TAxis*& stored, TAxis*& derived,
                 TAxis* (*derive)(const TAxis*, char), char direction) {
    // The copy and the derived axis are both made before either old axis is deleted. So a throw
    // from Clone or derive leaves the map's axes as they were.
    std::unique_ptr<TAxis> copy(given->Clone());
    std::unique_ptr<TAxis> other(derive(copy.get(), direction));
    delete stored;
    stored = copy.release();
    delete derived;
    derived = other.release();
}

// Checks the stored rows as well as the dimensions, because MbrVecValues can be changed apart from
// MbrLngXDim and MbrLngYDim.
bool HasCell(const TMap& map, std::int32_t x, std::int32_t y) {
    return x >= 0 && x < map.MbrLngXDim && y >= 0 && y < map.MbrLngYDim &&
           static_cast<std::size_t>(y) < map.MbrVecValues.size() &&
           static_cast<std::size_t>(x) < map.MbrVecValues[static_cast<std::size_t>(y)].size();
}

// The cell that holds `point`: column from X, then row from Y.
void LookUp(const TMap& map, const TPoint* point, const char* where, std::int32_t& x,
            std::int32_t& y) {
    // The column is looked up before the row, so an X failure is reported ahead of a Y failure.
    if (point == nullptr) {
        throw TGridError(std::string("Point is not set in ") + where);
    }
    x = map.GetIndex(point->MbrDblX, 'X');
    y = map.GetIndex(point->MbrDblY, 'Y');
}

// The value of the looked-up cell (x, y); throws "LngX is out of range in
// <where>", then the LngY message, for a cell outside the values.
double HeldValue(const TMap& map, std::int32_t x, std::int32_t y, const char* where) {
    // The setters keep the axes and dimensions in step, so these guard only
    // against a map whose members were changed by hand.
    if (x < 0 || x >= map.MbrLngXDim) {
        throw TGridError(std::string("LngX is out of range in ") + where);
    }
    if (!HasCell(map, x, y)) {
        throw TGridError(std::string("LngY is out of range in ") + where);
    }
    return map.MbrVecValues[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

}  // namespace

TMap::TMap(double resolution)
    : MbrDblResolution(resolution),
      MbrLngXDim(0),
      MbrLngYDim(0),
      MbrPtrXAxis(nullptr),
      MbrPtrYAxis(nullptr),
      MbrPtrXAxisInterval(nullptr),
      MbrPtrYAxisInterval(nullptr),
      MbrDblNoData(kDefaultNoData) {}

// Gives a map of rows x columns NoData cells that has no axes until they are set.
TMap::TMap(double resolution, std::int32_t columns, std::int32_t rows) : TMap(resolution) {
    Init(resolution, columns, rows, kDefaultNoData);
}

TMap::TMap(const TAxis* xAxis, const TAxis* yAxis) : TMap(0.0) {
    if (xAxis == nullptr || yAxis == nullptr) {
        throw TGridError("Axis is not set in TMap::TMap");
    }
    // Exact comparison on purpose: a NaN resolution never matches.
    if (!(xAxis->MbrDblResolution == yAxis->MbrDblResolution)) {
        throw TGridError("Axes resolutions do not match in TMap::TMap");
    }
    // Init must run first: SetXAxis and SetYAxis check each axis's length against the dimensions
    // it sets.
    Init(xAxis->MbrDblResolution, xAxis->GetSize(), yAxis->GetSize(), kDefaultNoData);
    // The destructor does not run for a constructor that throws.
    try {
        SetXAxis(xAxis);
        SetYAxis(yAxis);
    } catch (...) {
        // Frees the X pair when SetYAxis throws after SetXAxis has stored it.
        ReleaseAxes(*this);
        throw;
    }
}

TMap::~TMap() {
    ReleaseAxes(*this);
}

// The new values are built before anything is changed, so a throw (a negative size or no memory)
// leaves the map as it was. Example: 3 columns and 2 rows give 2 rows of 3 noData values. The axes
// are dropped because they no longer fit the dimensions.
void TMap::Init(double resolution, std::int32_t columns, std::int32_t rows, double noData) {
    if (columns < 0 || rows < 0) {
        throw TGridError("Dimensions cannot be negative in TMap::Init");
    }
    std::vector<std::vector<double>> values(
        static_cast<std::size_t>(rows),
        std::vector<double>(static_cast<std::size_t>(columns), noData));
    ReleaseAxes(*this);
    MbrVecValues = std::move(values);
    MbrDblResolution = resolution;
    MbrLngXDim = columns;
    MbrLngYDim = rows;
    MbrDblNoData = noData;
}

// Keeps each row's own length, even where it differs from MbrLngXDim.
void TMap::InitValues(double value) {
    for (std::vector<double>& row : MbrVecValues) {
        row.assign(row.size(), value);
    }
}

// Stores a copy of the centre axis and derives the column edges from it; the caller keeps its own
// axis.
void TMap::SetXAxis(const TAxis* axis) {
    if (axis == nullptr) {
        throw TGridError("Axis is not set in TMap::SetXAxis");
    }
    if (axis->GetSize() != MbrLngXDim) {
        throw TGridError("Length of new X axis does not match the X dimension of the map");
    }
    ReplaceAxes(axis, MbrPtrXAxis, MbrPtrXAxisInterval, &TAxisTools::PointsToIntervals, 'X');
}

void TMap::SetYAxis(const TAxis* axis) {
    if (axis == nullptr) {
        throw TGridError("Axis is not set in TMap::SetYAxis");
    }
    if (axis->GetSize() != MbrLngYDim) {
        throw TGridError("Length of new Y axis does not match the Y dimension of the map");
    }
    ReplaceAxes(axis, MbrPtrYAxis, MbrPtrYAxisInterval, &TAxisTools::PointsToIntervals, 'Y');
}

void TMap::SetXAxisInterval(const TAxis* axis) {
    if (axis == nullptr) {
        throw TGridError("Axis is not set in TMap::SetXAxisInterval");
    }
    // An edge axis has one point more than there are cells; widening to 64 bits keeps MbrLngXDim +
    // 1 from overflowing.
    if (static_cast<std::int64_t>(axis->GetSize()) != static_cast<std::int64_t>(MbrLngXDim) + 1) {
        throw TGridError("Length of new X interval axis does not fit the X dimension of the map");
    }
    ReplaceAxes(axis, MbrPtrXAxisInterval, MbrPtrXAxis, &TAxisTools::IntervalsToPoints, 'X');
}

void TMap::SetYAxisInterval(const TAxis* axis) {
    if (axis == nullptr) {
        throw TGridError("Axis is not set in TMap::SetYAxisInterval");
    }
    if (static_cast<std::int64_t>(axis->GetSize()) != static_cast<std::int64_t>(MbrLngYDim) + 1) {
        throw TGridError("Length of new Y interval axis does not fit the Y dimension of the map");
    }
    ReplaceAxes(axis, MbrPtrYAxisInterval, MbrPtrYAxis, &TAxisTools::IntervalsToPoints, 'Y');
}

// Looks the ordinate up on the edge axis, not the centre axis; throws "Map has no axes" when that
// axis is not set.
std::int32_t TMap::GetIndex(double ordinate, char selector) const {
    return TAxisSearch::EdgesOf(*this, selector).GetIndex(ordinate, selector);
}

std::int32_t TMap::FindIndex(double ordinate, char selector) const {
    return TAxisSearch::EdgesOf(*this, selector).FindIndex(ordinate, selector);
}

// Returns a new point, owned by the caller, at the centre of cell (x, y): X from the column axis
// and Y from the row axis. The range checks are made against the axes' lengths.
TPoint* TMap::GetCoordinates(std::int32_t x, std::int32_t y) const {
    static const char* const kWhere = "TMap::GetCoordinates";
    if (MbrPtrXAxis == nullptr || MbrPtrYAxis == nullptr) {
        throw TGridError("Map has no axes in TMap::GetCoordinates");
    }
    if (x < 0 || x >= MbrPtrXAxis->GetSize()) {
        throw TGridError("LngX is out of range for the X-axis in TMap::GetCoordinates");
    }
    if (y < 0 || y >= MbrPtrYAxis->GetSize()) {
        throw TGridError("LngY is out of range for the Y-axis in TMap::GetCoordinates");
    }
    return new TPoint(MbrPtrXAxis->PointAt(x, kWhere).MbrDblX,
                      MbrPtrYAxis->PointAt(y, kWhere).MbrDblY);
}

// The indices are checked against the dimensions before GetCoordinates checks them against the
// axes. The unique_ptr frees the centre if reading the value throws.
TMapPoint* TMap::GetPoint(std::int32_t x, std::int32_t y) const {
    if (x < 0 || x >= MbrLngXDim) {
        throw TGridError("LngX is out of range in TMap::GetPoint (long,long)");
    }
    if (y < 0 || y >= MbrLngYDim) {
        throw TGridError("LngY is out of range in TMap::GetPoint (long,long)");
    }
    std::unique_ptr<TPoint> centre(GetCoordinates(x, y));
    return new TMapPoint(centre->MbrDblX, centre->MbrDblY, GetPointVal(x, y));
}

double TMap::GetPointVal(const TPoint* point) const {
    static const char* const kWhere = "TMap::GetPointVal";
    std::int32_t x;
    std::int32_t y;
    LookUp(*this, point, kWhere, x, y);
    return HeldValue(*this, x, y, kWhere);
}

TMapPoint* TMap::GetPoint(const TPoint* point) const {
    static const char* const kWhere = "TMap::GetPoint (TPoint*)";
    std::int32_t x;
    std::int32_t y;
    LookUp(*this, point, kWhere, x, y);
    // The result keeps the given point's coordinates, not the cell's centre.
    return new TMapPoint(point->MbrDblX, point->MbrDblY, HeldValue(*this, x, y, kWhere));
}

std::vector<double> TMap::GetPointValues(const std::vector<TPoint*>& points) const {
    static const char* const kWhere = "TMap::GetPointVal";
    std::vector<double> values;
    values.reserve(points.size());
    // GetPointVal for each point, with each edge axis read once for the whole
    // call (made at its first lookup, so the failures and their order stay
    // those of GetPointVal).
    std::optional<TAxisSearch> columns;
    std::optional<TAxisSearch> rows;
    for (const TPoint* point : points) {
        // The null check comes before any search is made, matching LookUp's order. An empty list
        // returns an empty vector without reading any axis.
        if (point == nullptr) {
            throw TGridError(std::string("Point is not set in ") + kWhere);
        }
        // Made at the first point and then reused; the X search is made before the Y one, so a
        // missing axis fails in the same order as in GetPointVal.
        if (!columns) {
            columns.emplace(TAxisSearch::EdgesOf(*this, 'X'), 'X');
        }
        const std::int32_t x = columns->Get(point->MbrDblX);
        if (!rows) {
            rows.emplace(TAxisSearch::EdgesOf(*this, 'Y'), 'Y');
        }
        const std::int32_t y = rows->Get(point->MbrDblY);
        values.push_back(HeldValue(*this, x, y, kWhere));
    }
    return values;
}

void TMap::SetPoint(std::int32_t x, std::int32_t y, double value) {
    // HasCell checks the stored rows as well, so a map whose values do not fit its dimensions
    // throws here rather than writing outside them.
    if (!HasCell(*this, x, y)) {
        throw TGridError("Index is out of range in TMap::SetPoint");
    }
    MbrVecValues[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = value;
}

void TMap::SetPoint(const TPoint* point, double value) {
    std::int32_t x;
    std::int32_t y;
    // Throws LookUp's failures first, then the index failure from SetPoint (x, y).
    LookUp(*this, point, "TMap::SetPoint", x, y);
    SetPoint(x, y, value);
}

// Returns a copy of the row; the index is checked against the stored rows, not MbrLngYDim.
std::vector<double> TMap::GetRow(std::int32_t y) const {
    if (y < 0 || static_cast<std::size_t>(y) >= MbrVecValues.size()) {
        throw TGridError("Index is out of bounds in TMap::GetRow");
    }
    return MbrVecValues[static_cast<std::size_t>(y)];
}

void TMap::AddRow(std::vector<double> row) {
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    // The first check keeps ++MbrLngYDim from overflowing; the second keeps the row length within
    // the 32-bit cast below. The axes are left unchanged.
    if (MbrLngYDim == std::numeric_limits<std::int32_t>::max() || row.size() > kMax) {
        throw TGridError("Map is too large in TMap::AddRow");
    }
    const std::size_t columns = row.size();
    MbrVecValues.push_back(std::move(row));
    ++MbrLngYDim;
    // Only the first row added to a map with no columns sets the width; the lengths of later rows
    // are not compared with it.
    if (MbrLngXDim == 0) {
        MbrLngXDim = static_cast<std::int32_t>(columns);
    }
}

// Fails only where a row or a column falls short. Extra rows, or rows longer than MbrLngXDim,
// still pass: for example, an X dimension of 3 with a row of 4 values.
bool TMap::ValuesMatchDimensions() const {
    if (MbrLngXDim < 0 || MbrLngYDim < 0 ||
        MbrVecValues.size() < static_cast<std::size_t>(MbrLngYDim)) {
        return false;
    }
    for (std::int32_t y = 0; y < MbrLngYDim; ++y) {
        if (MbrVecValues[static_cast<std::size_t>(y)].size() <
            static_cast<std::size_t>(MbrLngXDim)) {
            return false;
        }
    }
    return true;
}

void TMap::ThrowX() {
    throw TGridError("X-ordinate is out of range in TMap::GetPointVal");
}

void TMap::ThrowY() {
    throw TGridError("Y-ordinate is out of range in TMap::GetPointVal");
}
