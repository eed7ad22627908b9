// TCropEngine: cuts the window out of a grid's text and writes it, in bounded memory.
#include "files/TCropEngine.h"

#include <cmath>
#include <cstdint>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include <gridsnip/grid/TGridError.h>
#include "files/TARCGISHeaderWriter.h"
#include "files/TBandOrder.h"
#include "files/TBlockWriter.h"
#include "files/TWindowLane.h"
#include "files/TWindowSink.h"
#include "grid/TEdgeRule.h"
#include "numbers/TTokenText.h"

namespace gridsnip::detail {

namespace {

static_assert(TTokenText::kRoom + 1 <= TBlockWriter::kSlack, "a value fits a block's slack");

// Tokens of a window row into `writer`: each token is checked and copied in
// one pass straight over the reader's bytes, and converted only when it is
// not exact (TWindowSink::Take).
const char* WriteTokens(TBlockWriter& writer, const char* p, const char* safe, std::int64_t& count,
                        const char*& bad, const char*& badEnd) {
    bad = nullptr;
    while (count > 0 && p != safe) {
        char* to = writer.Room(TTokenText::kRoom + 1);
        p = TTokenText::WriteRun(p, safe, count, to, writer.RoomEnd(), bad, badEnd);
        writer.Advance(to);
        if (bad != nullptr) {
            break;
        }
    }
    return p;
}

// One thread's bands of the window's text, in one block of its own: a band
// that outgrows the block waits for its turn, then goes straight out.
class TTextLane : public TWindowLane {
  public:
    explicit TTextLane(TOutput& output)
        : MbrOutput(output), MbrWriter([this]() -> TOutput& {
              MbrPtrOrder->Turn(MbrLngBand);
              return MbrOutput;
          }) {}

    void BeginBand(std::int64_t band, std::int64_t, TBandOrder& order) override {
        MbrLngBand = band;
        MbrPtrOrder = &order;
        MbrWriter.Drop();  // what a band stopped or failed before left
    }
    const char* Take(const char* p, const char* safe, std::int64_t& count, const char*& bad,
                     const char*& badEnd) override {
        return WriteTokens(MbrWriter, p, safe, count, bad, badEnd);
    }
    void EndRow() override { MbrWriter.Put("\n", 1); }
    void EndBand() override {
        if (!MbrWriter.Sent()) {
            MbrPtrOrder->Turn(MbrLngBand);
            MbrWriter.Send(MbrOutput);
        }
        MbrWriter.Hand();
    }
    // A band that went out in part (it outgrew its block) cannot go out again.
    bool Repeatable() const override { return !MbrWriter.Sent(); }

  private:
    TOutput& MbrOutput;
    TBandOrder* MbrPtrOrder = nullptr;
    std::int64_t MbrLngBand = 0;
    TBlockWriter MbrWriter;
};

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
        return WriteTokens(MbrWriter, p, safe, count, bad, badEnd);
    }

    void EndRow() override { MbrWriter.Put("\n", 1); }

    // Rows on several threads (a checked file only): the header goes out
    // first, then the lanes' bands in order.
    std::unique_ptr<TWindowLane> Lane() override {
        // The rows go to lanes only once the first lane is had: a lane that
        // cannot be had leaves the window to this sink, as it was.
        auto lane = std::make_unique<TTextLane>(MbrOutput);
        if (!MbrBoolLanes) {
            MbrBoolLanes = true;
            MbrWriter.Hand();
        }
        return lane;
    }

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
    bool MbrBoolLanes = false;  // once rows go to lanes
};

}  // namespace

void TCropEngine::Crop(TInput& input, TOutput& output, double x1, double y1, double x2, double y2,
                       const TReadOptions& options) {
    TTextSink sink(output);
    TARCGISReader::ReadWindow(input, x1, y1, x2, y2, sink, options);
}

}  // namespace gridsnip::detail
