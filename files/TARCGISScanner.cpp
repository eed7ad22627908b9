// TARCGISScanner: reads the header of an ArcGIS ASCII grid, and lends its body's tokens.
#include "files/TARCGISScanner.h"

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <locale>
#include <string>

#include <gridsnip/grid/TGridError.h>
#include "numbers/TNumberText.h"

namespace gridsnip::detail {

namespace {

const char* const kWhere = " in TARCGISFileTools::LoadARCGISFile";

[[noreturn]] void FormatError(const std::string& what) {
    throw TGridError("File format error: " + what + kWhere);
}

// A tag word is taken at most this long: the longest tag, "NODATA_value", has
// 12 characters, so a longer word is no tag whatever follows, and 13 of its
// characters show that. Input without white space (/dev/zero) then fails at
// once instead of being gathered whole.
constexpr int kTagRoom = 13;

// One tag word and its number, extracted in that order, then the tag compared.
template <typename Number>
void ReadItem(std::istream& in, const char* tag, const char* message, Number& value) {
    std::string word;
    in >> std::setw(kTagRoom) >> word >> value;
    if (word != tag) {
        throw TGridError(message);
    }
}

// The header's numbers and words are read by the classic locale's rules (a
// point, no digit grouping, the classic white space) whatever locale the
// caller's stream has, or the host made global; the stream's own locale, and
// its buffer's, come back afterwards, also when the header is refused.
class TClassicLocale {
  public:
    explicit TClassicLocale(std::istream& in)
        : MbrIn(in), MbrPtrBuffer(in.rdbuf()), MbrStreamLocale(in.getloc()) {
        if (MbrPtrBuffer != nullptr) {
            MbrBufferLocale = MbrPtrBuffer->getloc();
        }
        MbrIn.imbue(std::locale::classic());
    }
    ~TClassicLocale() {
        MbrIn.imbue(MbrStreamLocale);
        if (MbrPtrBuffer != nullptr) {
            MbrPtrBuffer->pubimbue(MbrBufferLocale);
        }
    }
    TClassicLocale(const TClassicLocale&) = delete;
    TClassicLocale& operator=(const TClassicLocale&) = delete;

  private:
    std::istream& MbrIn;
    std::streambuf* MbrPtrBuffer;
    std::locale MbrStreamLocale;
    std::locale MbrBufferLocale;
};

}  // namespace

TARCGISScanner::TARCGISScanner(std::istream& in)
    : MbrIn(in),
      MbrFill(in),
      MbrReader([this](char* to, std::size_t size) { return MbrFill.Fill(to, size); },
                TInput::kBlock) {}

TARCGISScanner::~TARCGISScanner() {
    MbrFill.Return(MbrReader.Unread(), MbrReader.UnreadAfterRefused());
}

TARCGISScanner::THeader TARCGISScanner::ReadHeader() {
    THeader header;
    const TClassicLocale classic(MbrIn);
    ReadItem(MbrIn, "ncols", "File format error: expected to find ncols tag", header.MbrLngColumns);
    // "expectd" is the format's established message, kept on purpose: scripts
    // that match it keep working.
    ReadItem(MbrIn, "nrows", "File format error: expectd to find nrows tag", header.MbrLngRows);
    ReadItem(MbrIn, "xllcorner", "File format error: expected to find xllcorner tag",
             header.MbrDblXCorner);
    ReadItem(MbrIn, "yllcorner", "File format error: expected to find yllcorner tag",
             header.MbrDblYCorner);
    ReadItem(MbrIn, "cellsize", "File format error: expected to find cellsize tag",
             header.MbrDblCellSize);
    std::string word;
    MbrIn >> std::setw(kTagRoom) >> word;
    if (word != "NODATA_value" && word != "nodata_value") {
        throw TGridError("File format error: expected to find NODATA_value tag");
    }
    const char* first;
    const char* last;
    if (!MbrReader.Next(first, last)) {
        EndOfFile();
    }
    if (!TNumberText::ParseDouble(first, last, header.MbrDblNoData)) {
        FormatError("NODATA_value is not a number");
    }
    // An edge axis has one point more than its dimension, and axis sizes are
    // 32-bit, so the largest dimension is one below the 32-bit maximum.
    constexpr std::int32_t kMaxDim = std::numeric_limits<std::int32_t>::max() - 1;
    if (header.MbrLngColumns < 1 || header.MbrLngColumns > kMaxDim) {
        FormatError("ncols must be a positive integer");
    }
    if (header.MbrLngRows < 1 || header.MbrLngRows > kMaxDim) {
        FormatError("nrows must be a positive integer");
    }
    if (!(header.MbrDblCellSize > 0.0) || !std::isfinite(header.MbrDblCellSize)) {
        FormatError("cellsize must be a positive number");
    }
    return header;
}

void TARCGISScanner::EndOfFile() {
    throw TGridError("Unexpected end of file found in TARCGISFileTools::LoadARCGISFile");
}

void TARCGISScanner::ValueError(const char* first, const char* last, std::int64_t cell,
                                std::int32_t columns) {
    const std::int64_t column = cell % columns;
    const std::int64_t row = cell / columns;
    // At most kShownToken bytes of the token, anything outside printable ASCII as '?'.
    std::string shown(
        first, static_cast<std::size_t>(last - first) > kShownToken ? first + kShownToken : last);
    for (char& c : shown) {
        if (c < 0x20 || c > 0x7e) {
            c = '?';
        }
    }
    FormatError("value '" + shown + "' at column " + std::to_string(column) + ", row " +
                std::to_string(row) + " is not a number");
}

}  // namespace gridsnip::detail
