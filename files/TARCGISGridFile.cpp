// TARCGISGridFile: an ArcGIS ASCII grid file opened once, then read by window as often as wanted.
#include <gridsnip/files/TARCGISGridFile.h>

#include "files/TOpenGridFile.h"

using gridsnip::detail::TOpenGridFile;
using gridsnip::detail::TReadOptions;

// TImpl holds the one TOpenGridFile, built from the name with default TReadOptions; every getter
// and read below goes through it, so the file is opened only by Open.
struct TARCGISGridFile::TImpl {
    explicit TImpl(const std::string& name) : MbrFile(name, TReadOptions()) {}
    TOpenGridFile MbrFile;
};

TARCGISGridFile::TARCGISGridFile(std::unique_ptr<TImpl> impl) : MbrPtrImpl(std::move(impl)) {}

TARCGISGridFile::~TARCGISGridFile() = default;

// The caller owns the returned object and must delete it; if building TImpl throws, make_unique
// frees it and no object is returned.
TARCGISGridFile* TARCGISGridFile::Open(std::string fileName) {
    return new TARCGISGridFile(std::make_unique<TImpl>(fileName));
}

// Each getter returns a field of the header held by the open file.
std::int32_t TARCGISGridFile::GetColumns() const {
    return MbrPtrImpl->MbrFile.Grid().Header().MbrLngColumns;
}

std::int32_t TARCGISGridFile::GetRows() const {
    return MbrPtrImpl->MbrFile.Grid().Header().MbrLngRows;
}

double TARCGISGridFile::GetXLLCorner() const {
    return MbrPtrImpl->MbrFile.Grid().Header().MbrDblXCorner;
}

double TARCGISGridFile::GetYLLCorner() const {
    return MbrPtrImpl->MbrFile.Grid().Header().MbrDblYCorner;
}

double TARCGISGridFile::GetCellSize() const {
    return MbrPtrImpl->MbrFile.Grid().Header().MbrDblCellSize;
}

double TARCGISGridFile::GetNoDataValue() const {
    return MbrPtrImpl->MbrFile.Grid().Header().MbrDblNoData;
}

// The loads pass empty options and release the new map to the caller, who owns it.
TMap* TARCGISGridFile::Load() const {
    return MbrPtrImpl->MbrFile.Load({}).release();
}

TMap* TARCGISGridFile::LoadWindow(TPoint* northWest, TPoint* southEast) const {
    return MbrPtrImpl->MbrFile.LoadWindow(northWest, southEast, {}).release();
}

// `size` is the buffer's length in doubles; library_tour passes a vector of GetColumns() doubles
// for one row.
void TARCGISGridFile::ReadCells(std::int32_t firstColumn, std::int32_t firstRow,
                                std::int32_t columns, std::int32_t rows, double* buffer,
                                std::size_t size) const {
    MbrPtrImpl->MbrFile.ReadCells(firstColumn, firstRow, columns, rows, buffer, size, {});
}
