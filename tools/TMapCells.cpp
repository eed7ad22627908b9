// TMapCells: the check and the cell loops that the map operations share.
#include "tools/TMapCells.h"

#include <string>

#include <gridsnip/grid/TGridError.h>

namespace gridsnip::detail {

void TMapCells::RequireValues(const TMap* map, const char* where) {
    if (map == nullptr) {
        throw TGridError(std::string("Map is not set in ") + where);
    }
    if (!map->ValuesMatchDimensions()) {
        throw TGridError(std::string("Map values do not match its dimensions in ") + where);
    }
}

std::unique_ptr<TMap> TMapCells::NewOnAxesOf(const TMap* map, const char* where) {
    RequireValues(map, where);
    auto result = std::make_unique<TMap>(map->MbrPtrXAxis, map->MbrPtrYAxis);
    // Axes that disagree with the dimensions would make the cell loops overrun.
    if (result->MbrLngXDim != map->MbrLngXDim || result->MbrLngYDim != map->MbrLngYDim) {
        throw TGridError(std::string("Map values do not match its dimensions in ") + where);
    }
    return result;
}

}  // namespace gridsnip::detail
