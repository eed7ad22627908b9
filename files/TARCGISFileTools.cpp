// TARCGISFileTools: reads and writes grids as ArcGIS ASCII grid text.
#include <gridsnip/files/TARCGISFileTools.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <locale>
#include <memory>
#include <streambuf>
#include <vector>

#include <gridsnip/grid/TAxisTools.h>
#include <gridsnip/grid/TGridError.h>
#include "files/TARCGISHeaderWriter.h"
#include "files/TARCGISReader.h"
#include "files/TInputFile.h"
#include "files/TRowTextWriter.h"
#include "grid/TEdgeRule.h"
#include "numbers/TNumberWriter.h"

namespace TARCGISHeaderWriter = gridsnip::detail::TARCGISHeaderWriter;
using gridsnip::detail::TARCGISReader;
namespace TEdgeRule = gridsnip::detail::TEdgeRule;
using gridsnip::detail::TInputFile;
using gridsnip::detail::TNumberWriter;
using gridsnip::detail::TRowTextWriter;

TMap* TARCGISFileTools::LoadARCGISFile(std::istream& in) {
    return TARCGISReader::ReadWhole(in).release();
}

TMap* TARCGISFileTools::LoadARCGISFile(std::string fileName) {
    TInputFile file(fileName);
    return TARCGISReader::ReadWhole(file, {}).release();
}

TMap* TARCGISFileTools::LoadARCGISWindow(std::string fileName, TPoint* northWest,
                                         TPoint* southEast) {
    TInputFile file(fileName);
    return TARCGISReader::LoadWindow(file, northWest, southEast, {}).release();
}

TMap* TARCGISFileTools::LoadARCGISWindow(std::istream& in, TPoint* northWest, TPoint* southEast) {
    return TARCGISReader::LoadWindow(in, northWest, southEast).release();
}

namespace {

// Checks everything the writer reads before the first byte goes out, and
// writes the header: the numbers of the stream form at the stream's settings,
// those of the file-name form by the exact rule.
void WriteHeader(const TMap* map, std::ostream& out, TNumberWriter::TRule rule) {
    static const char* const kWriteWhere = "TARCGISFileTools::WriteARCGISFile";
    if (map == nullptr) {
        throw TGridError("Map is not set in TARCGISFileTools::WriteARCGISFile");
    }
    const TAxis* xEdges = map->MbrPtrXAxisInterval;
    const TAxis* yEdges = map->MbrPtrYAxisInterval;
    if (xEdges == nullptr || yEdges == nullptr) {
        throw TGridError("Map has no axes in TARCGISFileTools::WriteARCGISFile");
    }
    if (!map->ValuesMatchDimensions()) {
        throw TGridError(
            "Map values do not match its dimensions in TARCGISFileTools::WriteARCGISFile");
    }
    xEdges->GetPoint(0);
    yEdges->GetPoint(0);
    yEdges->GetPoint(map->MbrLngYDim);
    const double west = xEdges->PointAt(0, kWriteWhere).MbrDblX;
    const double north = yEdges->PointAt(0, kWriteWhere).MbrDblY;
    const double last = yEdges->PointAt(map->MbrLngYDim, kWriteWhere).MbrDblY;
    // The southern edge is the lower end, whichever way the axis runs.
    const double south = north < last ? north : last;

    TARCGISHeaderWriter::Write(out, map->MbrLngXDim, map->MbrLngYDim, west, south,
                               map->MbrDblResolution, map->MbrDblNoData, rule);
}

}  // namespace

void TARCGISFileTools::WriteARCGISFile(const TMap* map, std::ostream& out) {
    WriteHeader(map, out, TNumberWriter::TRule::Stream);
    TNumberWriter::WriteRows(out, map->MbrVecValues, static_cast<std::size_t>(map->MbrLngYDim),
                             static_cast<std::size_t>(map->MbrLngXDim), ' ',
                             TNumberWriter::TRule::Stream);
}

void TARCGISFileTools::WriteARCGISFile(const TMap* map, std::string fileName) {
    // Binary: every line ends in LF alone on every platform. The name is
    // UTF-8 (on Windows opened by its UTF-16 form, as the loads do; a name
    // that is no UTF-8 names no file there), elsewhere its bytes as they are.
    std::ofstream file;
    try {
        file.open(std::filesystem::path(std::u8string(fileName.begin(), fileName.end())),
                  std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
    } catch (const std::exception&) {
    }
    if (!file.is_open()) {
        throw TGridError("Unable to open file " + fileName);
    }
    const auto failWrite = [&] { throw TGridError("Unable to write file " + fileName); };
    // A fresh file stream would write six significant digits, and the caller
    // has no stream to set: write every number so that it reads back the same,
    // with a point and no digit grouping whatever the global locale.
    file.imbue(std::locale::classic());
    WriteHeader(map, file, TNumberWriter::TRule::Exact);
    // The body's text is made on every processor and goes out band by band, in
    // order; a band the file does not take stops the rest.
    const std::vector<std::vector<double>>& rows = map->MbrVecValues;
    TRowTextWriter::Write([&](std::int64_t y) { return rows[static_cast<std::size_t>(y)].data(); },
                          map->MbrLngYDim, map->MbrLngXDim, ' ',
                          [&](const char* data, std::size_t size) {
                              file.write(data, static_cast<std::streamsize>(size));
                              file.flush();
                              if (!file) {
                                  failWrite();
                              }
                          });
    file.close();
    if (!file) {
        failWrite();
    }
}

std::vector<TMap*> TARCGISFileTools::LoadFileList(std::vector<std::string> fileNames) {
    std::vector<std::unique_ptr<TMap>> loaded;
    loaded.reserve(fileNames.size());
    for (std::string& name : fileNames) {
        loaded.emplace_back(LoadARCGISFile(std::move(name)));
    }
    std::vector<TMap*> maps;
    maps.reserve(loaded.size());
    for (std::unique_ptr<TMap>& map : loaded) {
        maps.push_back(map.release());
    }
    return maps;
}

void TARCGISFileTools::WriteFileList(std::vector<TMap*> maps, std::vector<std::string> fileNames) {
    if (maps.size() != fileNames.size()) {
        throw TGridError(
            "Size of map list and filename list do not match in TARCGISFileTools::WriteFileList");
    }
    for (std::size_t i = 0; i < maps.size(); ++i) {
        WriteARCGISFile(maps[i], std::move(fileNames[i]));
    }
}
