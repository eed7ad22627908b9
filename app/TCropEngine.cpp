// TCropEngine: cuts the window out of a grid's text and writes it, in bounded memory.
#include "app/TCropEngine.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <string>

#include <gridsnip/grid/TGridError.h>
#include "app/TBlockWriter.h"
#include "app/TTokenText.h"
#include "files/TARCGISHeaderWriter.h"
#include "files/TWindowSink.h"
#include "grid/TEdgeRule.h"

namespace gridsnip::detail {

namespace {

static_assert(TTokenText::kRoom + 1 <= TBlockWriter::kSlack, "a value fits a block's slack");

// The window as text: each value copied through when its text already is
// what the exact rule writes, rewritten by the rule otherwise, in blocks.
class TTextSink : public TWindowSink {
  public:
    explicit TTextSink(TOutput& output) : MbrOutput(output) {}

    // A window of a grid whose edges overflow would be written with corners
    // no reader can read back ("xllcorner inf"): such a grid is refused at
    // its header.
    void Header(const TARCGISScanner::THeader& header) override {
        if (!TEdgeRule::AllFinite(header.MbrDblXCorner, header.MbrDblCellSize,
                                  header.MbrLngColumns) ||
            !TEdgeRule::AllFinite(header.MbrDblYCorner, header.MbrDblCellSize, header.MbrLngRows)) {
            NotFinite();
        }
        MbrHeader = header;
    }

    // The header lines as the library writes the window Extract cuts, every
    // number by the exact rule. A window read from a stream is held until the
    // input has been checked; from a checked file it goes out as it comes.
    void Begin(const TGridWindow& window, bool held) override {
        double west, south;
        window.Corner(west, south);
        // A window's corner lies half a cell beyond its first centre: next to
        // the largest double it can overflow where the grid's edges did not.
        if (!std::isfinite(west) || !std::isfinite(south)) {
            NotFinite();
        }
        std::ostringstream text;
        text.imbue(std::locale::classic());  // counts without digit grouping
        TARCGISHeaderWriter::Write(text, window.Columns(), window.Rows(), west, south,
                                   MbrHeader.MbrDblCellSize, MbrHeader.MbrDblNoData,
                                   TNumberWriter::TRule::Exact);
        const std::string head = text.str();
        if (!held) {
            MbrWriter.Send(MbrOutput);
        }
        MbrWriter.Put(head.data(), head.size());
    }

    const char* Take(const char* p, const char* safe, std::int64_t& count, const char*& bad,
                     const char*& badEnd) override {
        bad = nullptr;
        // Straight over the reader's bytes: each token is checked and copied
        // in one pass, and converted only when it is not exact.
        while (count > 0 && p != safe) {
            char* to = MbrWriter.Room(TTokenText::kRoom + 1);
            p = TTokenText::WriteRun(p, safe, count, to, MbrWriter.RoomEnd(), bad, badEnd);
            MbrWriter.Advance(to);
            if (bad != nullptr) {
                break;
            }
        }
        return p;
    }

    void EndRow() override { MbrWriter.Put("\n", 1); }

    void Finish() override {
        MbrWriter.Send(MbrOutput);
        MbrWriter.Finish();
    }

  private:
    [[noreturn]] static void NotFinite() {
        throw TGridError(
            "File format error: the grid's cell edges are not all finite numbers in "
            "TCropEngine::Crop");
    }

    TOutput& MbrOutput;
    TARCGISScanner::THeader MbrHeader;
    TBlockWriter MbrWriter;
};

}  // namespace

void TCropEngine::Crop(TInput& input, TOutput& output, double x1, double y1, double x2, double y2,
                       const TOptions& options) {
    TTextSink sink(output);
    TARCGISReader::ReadWindow(input, x1, y1, x2, y2, sink, options);
}

}  // namespace gridsnip::detail
