// TMapTools: first cells of values, values fetched at points, value overlays.
#include <cmath>
#include <memory>
#include <string>

#include <gridsnip/grid/TGridError.h>
#include <gridsnip/tools/TMapTools.h>
#include <gridsnip/tools/TVectorTools.h>
#include "tools/TMapCells.h"

using gridsnip::detail::TMapCells;

namespace {

// Owns the points of first-cell tables until they are handed to the caller.
class PointTables {
  public:
    // Deletes every point still held, so a failure part way through frees the points gathered so
    // far; after Release the vector is empty and nothing handed out is deleted.
    ~PointTables() {
        for (auto& table : MbrVecTables) {
            for (auto& entry : table) {
                delete entry.second;
            }
        }
    }
    // The returned reference is valid only until the next Add, since emplace_back may reallocate;
    // each caller fills a table completely before adding another.
    std::map<double, TMapPoint*>& Add() { return MbrVecTables.emplace_back(); }
    std::vector<std::map<double, TMapPoint*>> Release() {
        std::vector<std::map<double, TMapPoint*>> tables;
        tables.swap(MbrVecTables);
        return tables;
    }

  private:
    std::vector<std::map<double, TMapPoint*>> MbrVecTables;
};

// Cells are walked column by column (X outer, Y inner), so "first" means first in that order. For
// example, a column holding 5, 5, 7, 5 records 5 at row 0 and 7 at row 2. The second 5 is skipped
// as equal to the previous cell and the last one as already in the table. Because previous starts
// at the no-data value, leading no-data cells are skipped too.
void FillFirstValues(const TMap* map, const std::vector<double>& excluded,
                     std::map<double, TMapPoint*>& table) {
    TMapCells::RequireValues(map, "TMapTools::GetFirstValues");
    double previous = map->MbrDblNoData;
    for (std::int32_t i = 0; i < map->MbrLngXDim; ++i) {
        for (std::int32_t j = 0; j < map->MbrLngYDim; ++j) {
            const double v =
                map->MbrVecValues[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
            // A NaN has no place among ordered keys, nor as the previous value.
            if (std::isnan(v) || v == previous) {
                continue;
            }
            previous = v;
            if (TVectorTools::HasValue(excluded, v) || table.count(v) != 0) {
                continue;
            }
            // The unique_ptr frees the point if emplace throws; ownership passes to the table only
            // after the insert, which cannot find the key because count was checked.
            std::unique_ptr<TMapPoint> point(map->GetPoint(i, j));
            table.emplace(v, point.get());
            point.release();
        }
    }
}

}  // namespace

// Exactly one table was added, so front() exists.
std::map<double, TMapPoint*> TMapTools::GetFirstValues(const TMap* map,
                                                       std::vector<double> excluded) {
    PointTables tables;
    FillFirstValues(map, excluded, tables.Add());
    return std::move(tables.Release().front());
}

// A failure on any map also frees the points of the tables already filled; an empty list gives an
// empty result.
std::vector<std::map<double, TMapPoint*>> TMapTools::GetFirstValues(std::vector<TMap*> maps,
                                                                    std::vector<double> excluded) {
    PointTables tables;
    for (const TMap* map : maps) {
        FillFirstValues(map, excluded, tables.Add());
    }
    return tables.Release();
}

std::map<double, double> TMapTools::FetchMapValues(const TMap* map,
                                                   std::map<double, TMapPoint*> points) {
    if (map == nullptr) {
        throw TGridError("Map is not set in TMapTools::FetchMapValues");
    }
    // One call for all points, so the grid's axes are read once, not per point.
    std::vector<TPoint*> where;
    where.reserve(points.size());
    // Both loops walk the same map in key order, so the k-th value returned is paired with the
    // k-th key.
    for (const auto& entry : points) {
        where.push_back(entry.second);
    }
    const std::vector<double> found = map->GetPointValues(where);
    std::map<double, double> values;
    std::size_t k = 0;
    for (const auto& entry : points) {
        values.emplace_hint(values.end(), entry.first, found[k++]);
    }
    return values;
}

std::vector<std::map<double, double>> TMapTools::FetchMapValues(
    std::vector<TMap*> maps, std::vector<std::map<double, TMapPoint*>> points) {
    // Surplus point tables are ignored; only too few is refused.
    if (points.size() < maps.size()) {
        throw TGridError(
            "Number of point tables does not match the number of maps in "
            "TMapTools::FetchMapValues");
    }
    std::vector<std::map<double, double>> values;
    values.reserve(maps.size());
    for (std::size_t k = 0; k < maps.size(); ++k) {
        values.push_back(FetchMapValues(maps[k], std::move(points[k])));
    }
    return values;
}

// Groups the first map's cell values by the second map's value at the same cell. For example,
// second-map cells 1, 1, 2 over first-map cells 10, 20, 30 give {1: [10, 20], 2: [30]}, each list
// in column-by-column order. NaN keys and excluded keys are skipped, but values from the first map
// are kept as they are.
std::map<double, std::vector<double>> TMapTools::GetValuesOverlay(const TMap* first,
                                                                  const TMap* second,
                                                                  std::vector<double> excluded) {
    static const char* const kWhere = "TMapTools::GetValuesOverlay";
    TMapCells::RequireValues(first, kWhere);
    TMapCells::RequireValues(second, kWhere);
    if (first->MbrLngXDim != second->MbrLngXDim) {
        throw TGridError("Map X-dimensions do not match");
    }
    if (first->MbrLngYDim != second->MbrLngYDim) {
        throw TGridError("Map Y-Dimensions do not match");
    }
    std::map<double, std::vector<double>> overlay;
    for (std::int32_t i = 0; i < first->MbrLngXDim; ++i) {
        for (std::int32_t j = 0; j < first->MbrLngYDim; ++j) {
            const auto row = static_cast<std::size_t>(j);
            const auto column = static_cast<std::size_t>(i);
            const double key = second->MbrVecValues[row][column];
            if (std::isnan(key) || TVectorTools::HasValue(excluded, key)) {
                continue;
            }
            overlay[key].push_back(first->MbrVecValues[row][column]);
        }
    }
    return overlay;
}
