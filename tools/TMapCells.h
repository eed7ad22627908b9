// TMapCells: the check and the cell loops that the map operations share.
#pragma once

#include <cstddef>
#include <memory>

#include <gridsnip/grid/TMap.h>

namespace gridsnip::detail {

class TMapCells {
  public:
    // Throws "Map is not set in <where>" or "Map values do not match its
    // dimensions in <where>" unless the map holds MbrLngYDim rows of at least
    // MbrLngXDim values, as every map operation reads them.
    static void RequireValues(const TMap* map, const char* where);

    // RequireValues, then a new map on the map's own centre axes: its geometry,
    // all cells -9999, marker -9999.
    static std::unique_ptr<TMap> NewOnAxesOf(const TMap* map, const char* where);

    // result[y][x] = op(source[y][x]) over the source's dimensions, row by row.
    // Both maps must hold their values (RequireValues) and the same dimensions.
    template <typename CellOp>
    static void MapCells(const TMap* source, TMap* result, CellOp op) {
        const auto columns = static_cast<std::size_t>(source->MbrLngXDim);
        for (std::size_t y = 0; y < static_cast<std::size_t>(source->MbrLngYDim); ++y) {
            const double* in = source->MbrVecValues[y].data();
            double* out = result->MbrVecValues[y].data();
            for (std::size_t x = 0; x < columns; ++x) {
                out[x] = op(in[x]);
            }
        }
    }

    // result[y][x] = op(a[y][x], b[y][x]), likewise for two sources.
    template <typename CellOp>
    static void ZipCells(const TMap* a, const TMap* b, TMap* result, CellOp op) {
        const auto columns = static_cast<std::size_t>(a->MbrLngXDim);
        for (std::size_t y = 0; y < static_cast<std::size_t>(a->MbrLngYDim); ++y) {
            const double* inA = a->MbrVecValues[y].data();
            const double* inB = b->MbrVecValues[y].data();
            double* out = result->MbrVecValues[y].data();
            for (std::size_t x = 0; x < columns; ++x) {
                out[x] = op(inA[x], inB[x]);
            }
        }
    }
};

}  // namespace gridsnip::detail
