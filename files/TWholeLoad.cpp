// TWholeLoad: a whole grid of a regular file checked and parsed in one pass, on every processor.
#include "files/TWholeLoad.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "files/TBandScheduler.h"
#include "files/TBodyCheck.h"
#include "files/TCellParse.h"
#include "files/TCellPlacer.h"
#include "files/TGridWindow.h"
#include "files/TTokenReader.h"
#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

namespace {

// A band's text at most: its values (a cell takes two bytes at least) fill
// 2 MiB of doubles at most.
constexpr std::uint64_t kBandText = std::uint64_t{512} << 10;
// A band's start is looked for in pieces of up to this size (TBodyCheck::
// SpaceFrom), so that a band inside a long token reads it in a few pieces.
constexpr std::size_t kMostEdgePiece = std::size_t{64} << 10;

// The cut of the body into bands of nominal bytes. Band k owns the tokens
// whose first byte lies in its nominal bytes [Nominal(k), Nominal(k + 1)):
// it starts at the first white space at or after the byte before them (a
// token that began earlier is an earlier band's) and ends with its last
// token, which may run past them. A band that one token covers is empty.
struct TCut {
    std::uint64_t MbrBody = 0, MbrSize = 0;
    std::uint64_t MbrBand = 0;  // nominal bytes a band
    std::int64_t MbrLngBands = 0;

    std::uint64_t Nominal(std::int64_t band) const {
        return std::min(MbrSize, MbrBody + static_cast<std::uint64_t>(band) * MbrBand);
    }
};

// What the bands hand on to each other in their order: how many values came
// before the band whose turn it is. Touched only between TBandOrder::Turn and
// Done, which order it.
struct TCount {
    std::int64_t MbrLngBefore = 0;
};

class TLoadWorker : public TBandScheduler::TWorker {
  public:
    TLoadWorker(const TInput& input, const TCut& cut, const TARCGISScanner::THeader& header,
                TCount& count, TCellPlacer& placer)
        : MbrInput(input),
          MbrCut(cut),
          MbrColumns(header.MbrLngColumns),
          MbrLngCells(std::int64_t{header.MbrLngColumns} * header.MbrLngRows),
          MbrCount(count),
          MbrPlacer(placer),
          MbrReader(nullptr, TInput::kBlock),
          // Tokens that start in a band: at most one every two bytes of its
          // nominal text, and one at its end.
          MbrLngRoom(static_cast<std::int64_t>(cut.MbrBand / 2 + 2)),
          MbrPtrValues(new double[static_cast<std::size_t>(MbrLngRoom)]),
          MbrEdge(new char[kMostEdgePiece]) {}

    void Band(std::int64_t band, TBandOrder& order) override {
        MbrBoolHanded = false;
        // Everything the band meets is judged in its turn: a bad value or a
        // read error after the last expected value is no error.
        std::int64_t parsed = 0;
        std::exception_ptr failure;
        try {
            parsed = Parse(band);
        } catch (const std::bad_alloc&) {
            throw;  // the scheduler may do the band again alone
        } catch (...) {
            failure = std::current_exception();
            parsed = MbrLngParsed;
        }
        order.Turn(band);
        const std::int64_t before = MbrCount.MbrLngBefore;
        if (before >= MbrLngCells) {
            order.Done(band);
            return;
        }
        if (before + parsed < MbrLngCells) {
            if (failure) {
                std::rethrow_exception(failure);
            }
            if (MbrSizeBad > 0) {
                // A file changed while it was read gives its read message,
                // never a message about text that was never checked.
                MbrInput.CheckUnchanged();
                TARCGISScanner::ValueError(MbrStrBad, MbrStrBad + MbrSizeBad, before + parsed,
                                           MbrColumns);
            }
        }
        const std::int64_t kept = std::min(parsed, MbrLngCells - before);
        MbrCount.MbrLngBefore = before + kept;
        // The parts of rows this band shares with the bands beside it go in
        // in turn, so that a row fills from its front; its whole rows after.
        const std::int64_t end = before + kept;
        const std::int64_t wholeFrom =
            std::min(end, (before + MbrColumns - 1) / MbrColumns * MbrColumns);
        const std::int64_t wholeTo = std::max(wholeFrom, end / MbrColumns * MbrColumns);
        const auto place = [&](std::int64_t from, std::int64_t to) {
            if (from < to) {
                MbrPlacer.Place(from, MbrPtrValues.get() + (from - before), to - from);
            }
        };
        place(before, wholeFrom);
        place(wholeTo, end);
        MbrBoolHanded = true;
        order.Done(band);
        place(wholeFrom, wholeTo);
    }

    bool Repeatable() const override { return !MbrBoolHanded; }

  private:
    // The file is found unchanged every MiB a worker reads, over its bands, so
    // that a file rewritten while it is read stops the load early.
    void Count(std::uint64_t bytes) {
        MbrUnchecked += bytes;
        if (MbrUnchecked >= TInput::kBlock) {
            MbrUnchecked = 0;
            MbrInput.CheckUnchanged();
        }
    }

    // Checks and parses the band's tokens into the worker's block, up to the
    // first bad one (kept in MbrStrBad); returns how many were good.
    std::int64_t Parse(std::int64_t band) {
        MbrLngParsed = 0;
        MbrSizeBad = 0;
        const std::uint64_t nominal = MbrCut.Nominal(band);
        const std::uint64_t next = MbrCut.Nominal(band + 1);
        const std::uint64_t from = band == 0 ? nominal
                                             : TBodyCheck::SpaceFrom(MbrInput, nominal - 1, next,
                                                                     MbrEdge.get(), kMostEdgePiece);
        Count(from - (band == 0 ? nominal : nominal - 1));
        if (from == next) {
            return 0;  // one token covers the band: an earlier band's
        }
        // The band's last token ends at the first white space at or after its
        // last nominal byte (the last band's at the end of the body). The band
        // is read as it is needed, so that a read past its end comes only for
        // a token that runs over it, after every token before it.
        const bool last = band + 1 == MbrCut.MbrLngBands;
        const std::uint64_t edge = next - 1 - from;  // that byte, from `from`
        MbrReader.RestartAt(MbrInput, from, MbrCut.MbrSize, static_cast<std::size_t>(next - from));
        double* into = MbrPtrValues.get();
        const char* p;
        const char* safe;
        bool ended = false;
        while (!ended && MbrReader.Whole(p, safe)) {
            const std::uint64_t at = MbrReader.Offset();
            if (!last && at + static_cast<std::uint64_t>(safe - p) > edge) {
                safe = TTextKernels::FindSpace(p + (edge - at), safe);
                ended = true;
            }
            while (p != safe) {
                std::int64_t left = MbrLngRoom - MbrLngParsed;
                if (left == 0) {
                    // More tokens than its text can hold: the file changed.
                    MbrInput.FailRead();
                }
                const char* bad;
                const char* badEnd;
                p = TCellParse::Tokens(p, safe, left, bad, badEnd,
                                       [&](double value) { into[MbrLngParsed++] = value; });
                if (bad != nullptr) {
                    MbrSizeBad = std::min<std::size_t>(static_cast<std::size_t>(badEnd - bad),
                                                       TARCGISScanner::kShownToken);
                    std::copy(bad, bad + MbrSizeBad, MbrStrBad);
                    return MbrLngParsed;
                }
                p = TTextKernels::SkipSpace(p, safe);
            }
            MbrReader.Consume(p);
        }
        Count(MbrReader.Offset());
        return MbrLngParsed;
    }

    const TInput& MbrInput;
    const TCut& MbrCut;
    std::int32_t MbrColumns;
    std::int64_t MbrLngCells;
    TCount& MbrCount;
    TCellPlacer& MbrPlacer;
    TTokenReader MbrReader;
    std::int64_t MbrLngRoom;
    std::unique_ptr<double[]> MbrPtrValues;
    std::int64_t MbrLngParsed = 0;
    char MbrStrBad[TARCGISScanner::kShownToken];
    std::size_t MbrSizeBad = 0;       // 0: no bad token (a token has a byte at least)
    std::unique_ptr<char[]> MbrEdge;  // kMostEdgePiece bytes
    std::uint64_t MbrUnchecked = 0;   // bytes read since the file was last found unchanged
    bool MbrBoolHanded = false;       // some of the band is placed: it cannot be done again
};

}  // namespace

bool TWholeLoad::Read(TInput& input, const TARCGISScanner::THeader& header, std::uint64_t body,
                      TWindowSink& sink, const TReadOptions& options) {
    TCellPlacer* placer = sink.Placer();
    const std::uint64_t size = input.Size();
    const std::uint64_t length = size > body ? size - body : 0;
    const std::int64_t cells = std::int64_t{header.MbrLngColumns} * header.MbrLngRows;
    // The sink's block before the body is read only where the body could
    // hold it: at most four times its bytes (for one block of doubles, two
    // bytes a cell, which a cell and its white space take at least).
    if (placer == nullptr || !(placer->Bytes(header.MbrLngColumns, header.MbrLngRows) <=
                               4.0 * static_cast<double>(length + 1))) {
        return false;
    }
    const unsigned threads = TBodyCheck::Threads(options.MbrIntThreads, length);
    TCut cut;
    cut.MbrBody = body;
    cut.MbrSize = size;
    // At least four bands a thread where the body has the bytes, so that a
    // thread the system holds back delays little.
    cut.MbrBand =
        std::clamp<std::uint64_t>((length + 4 * threads - 1) / (4 * threads), 1, kBandText);
    cut.MbrLngBands = static_cast<std::int64_t>((length + cut.MbrBand - 1) / cut.MbrBand);
    TCount count;
    // The calling thread's buffers first, then the sink's block: where either
    // cannot be had, the two-pass read needs less at once.
    const auto make = [&] {
        return std::make_unique<TLoadWorker>(input, cut, header, count, *placer);
    };
    std::unique_ptr<TLoadWorker> first;
    try {
        first = make();
        sink.Begin(TGridWindow::Cells(header, 0, 0, header.MbrLngColumns, header.MbrLngRows),
                   false);
    } catch (const std::bad_alloc&) {
        return false;
    }
    options.BetweenPhases();
    input.CheckUnchanged();
    if (cut.MbrLngBands > 0) {
        TBandScheduler::Run(cut.MbrLngBands, threads,
                            [&]() -> std::unique_ptr<TBandScheduler::TWorker> {
                                if (first) {
                                    return std::move(first);
                                }
                                return make();
                            });
    }
    input.CheckUnchanged();
    if (count.MbrLngBefore < cells) {
        TARCGISScanner::EndOfFile();
    }
    sink.Finish();
    return true;
}

}  // namespace gridsnip::detail
