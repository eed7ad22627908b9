// TARCGISScanner: reads the header of an ArcGIS ASCII grid, and lends its body's tokens.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "files/TStreamFill.h"
#include "files/TTokenReader.h"

namespace gridsnip::detail {

// The one implementation of the header's text rules, shared by every reader:
// the six header items with their messages and checks. The body's tokens
// come from the same token reader every reader walks (Tokens), fed straight
// from the stream's buffer; the stream is handed back just after the last
// token used, as character-wise extraction would leave it. Nothing is
// allocated from what the header claims.
class TARCGISScanner {
  public:
    struct THeader {
        std::int32_t MbrLngColumns = 0;
        std::int32_t MbrLngRows = 0;
        double MbrDblXCorner = 0.0;
        double MbrDblYCorner = 0.0;
        double MbrDblCellSize = 0.0;
        double MbrDblNoData = 0.0;
    };

    explicit TARCGISScanner(std::istream& in);
    // Hands the stream back positioned just after the last token used (before
    // a refused one, or else just after it, as TStreamFill can).
    ~TARCGISScanner();
    TARCGISScanner(const TARCGISScanner&) = delete;
    TARCGISScanner& operator=(const TARCGISScanner&) = delete;

    // The six header items, checked: the tag messages, "NODATA_value is not a
    // number", "ncols must be a positive integer" (nrows likewise), "cellsize
    // must be a positive number", and the end-of-file message.
    THeader ReadHeader();

    // The tokens after the header, for a walk over the body (TBodyWalk).
    TTokenReader& Tokens() { return MbrReader; }

    // The two body messages, written here only: "Unexpected end of file found
    // in TARCGISFileTools::LoadARCGISFile", and the bad value message for the
    // token [first, last) at body cell `cell` (row-major from 0) of a grid of
    // `columns` columns, the token shown with at most kShownToken bytes.
    [[noreturn]] static void EndOfFile();
    static constexpr std::size_t kShownToken = 32;
    [[noreturn]] static void ValueError(const char* first, const char* last, std::int64_t cell,
                                        std::int32_t columns);

  private:
    std::istream& MbrIn;
    TStreamFill MbrFill;
    TTokenReader MbrReader;
};

}  // namespace gridsnip::detail
