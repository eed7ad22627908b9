// TMapTools: window extraction and the bare value writer.
#include <gridsnip/tools/TMapTools.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include <gridsnip/grid/TGridError.h>
#include "grid/TEdgeRule.h"
#include "numbers/TNumberWriter.h"
#include "tools/TMapCells.h"

namespace TEdgeRule = gridsnip::detail::TEdgeRule;
using gridsnip::detail::TMapCells;
using gridsnip::detail::TNumberWriter;

// Copies the inclusive rectangle of cells between the cells holding the two corners into a new map
// built on the matching axis segments, and hands that map to the caller, who must free it.
TMap* TMapTools::Extract(const TMap* source, const TPoint* corner1, const TPoint* corner2) {
    if (source == nullptr) {
        throw TGridError("Map is not set in TMapTools::Extract");
    }
    if (corner1 == nullptr || corner2 == nullptr) {
        throw TGridError(TEdgeRule::kCornerNotSet);
    }
    std::int32_t c1 = source->GetIndex(corner1->MbrDblX, 'X');
    std::int32_t r1 = source->GetIndex(corner1->MbrDblY, 'Y');
    std::int32_t c2 = source->GetIndex(corner2->MbrDblX, 'X');
    std::int32_t r2 = source->GetIndex(corner2->MbrDblY, 'Y');
    // The corners may come in any order: corners landing in columns 5 and 2 give c1 = 2 and c2 =
    // 5, a window four columns wide.
    if (c2 < c1) {
        std::swap(c1, c2);
    }
    if (r2 < r1) {
        std::swap(r1, r2);
    }
    if (source->MbrPtrXAxis == nullptr || source->MbrPtrYAxis == nullptr) {
        throw TGridError("Map has no axes in TMapTools::Extract");
    }
    // The segments are held by unique_ptr, so they are freed on every exit, including the throws
    // below.
    const std::unique_ptr<TAxis> xAxis(source->MbrPtrXAxis->GetSegment(c1, c2));
    const std::unique_ptr<TAxis> yAxis(source->MbrPtrYAxis->GetSegment(r1, r2));
    TMapCells::RequireValues(source, "TMapTools::Extract");
    // The upper indices bound the row copy below, so a corner beyond the values is rejected before
    // any row is read.
    if (c2 >= source->MbrLngXDim || r2 >= source->MbrLngYDim) {
        throw TGridError("Map values do not match its dimensions in TMapTools::Extract");
    }
    auto result = std::make_unique<TMap>(xAxis.get(), yAxis.get());
    // The window keeps the source's marker, so its no-data cells stay no-data.
    result->MbrDblNoData = source->MbrDblNoData;
    // Row j of the window is source row r1 + j, columns c1 to c2 inclusive, written from column 0.
    for (std::int32_t j = 0; j <= r2 - r1; ++j) {
        const std::vector<double>& from = source->MbrVecValues[static_cast<std::size_t>(r1 + j)];
        std::copy(from.begin() + c1, from.begin() + c2 + 1,
                  result->MbrVecValues[static_cast<std::size_t>(j)].begin());
    }
    return result.release();
}

// Writes only the cell values, MbrLngYDim rows of MbrLngXDim values separated by the given
// character, with no coordinates.
void TMapTools::WriteFlatFile(const TMap* map, std::ostream& out, char separator) {
    TMapCells::RequireValues(map, "TMapTools::WriteFlatFile");
    TNumberWriter::WriteRows(out, map->MbrVecValues, static_cast<std::size_t>(map->MbrLngYDim),
                             static_cast<std::size_t>(map->MbrLngXDim), separator,
                             TNumberWriter::TRule::Stream);
}

// Writes one line "x,y,value" per cell, with each cell's centre taken from the centre axes; a map
// with no columns or no rows writes nothing, even when it has no axes.
void TMapTools::WriteCSVFile(const TMap* map, std::ostream& out) {
    TMapCells::RequireValues(map, "TMapTools::WriteCSVFile");
    if (map->MbrLngXDim == 0 || map->MbrLngYDim == 0) {
        return;
    }
    if (map->MbrPtrXAxis == nullptr || map->MbrPtrYAxis == nullptr) {
        throw TGridError("Map has no axes in TMapTools::WriteCSVFile");
    }
    const TAxis& xAxis = *map->MbrPtrXAxis;
    const TAxis& yAxis = *map->MbrPtrYAxis;
    // This check runs before any line is written, so axes shorter than the dimensions fail with
    // nothing written.
    if (xAxis.GetSize() < map->MbrLngXDim || yAxis.GetSize() < map->MbrLngYDim) {
        throw TGridError("Map values do not match its dimensions in TMapTools::WriteCSVFile");
    }
    // Column by column, each column from row 0.
    for (std::int32_t x = 0; x < map->MbrLngXDim; ++x) {
        const double centreX = xAxis.PointAt(x, "TMapTools::WriteCSVFile").MbrDblX;
        for (std::int32_t y = 0; y < map->MbrLngYDim; ++y) {
            const double centreY = yAxis.PointAt(y, "TMapTools::WriteCSVFile").MbrDblY;
            // std::endl flushes the stream after every line.
            out << centreX << ',' << centreY << ','
                << map->MbrVecValues[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]
                << std::endl;
        }
    }
}
