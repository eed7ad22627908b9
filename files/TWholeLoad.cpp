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
// What a band's edge is looked for in: a token rarely runs past it.
constexpr std::size_t kEdgePiece = 256;

// The cut of the body into bands. Band k owns the tokens that start in
// [Edge(k), Edge(k + 1)), where Edge(k) is the first white space at or after
// the band's nominal start: so a token that runs over a nominal start is its
// first band's, and the bands meet at white space as TBodyCheck's chunks do.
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
          MbrPtrValues(new double[static_cast<std::size_t>(MbrLngRoom)]) {}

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
    // The first white space in [from, limit), or `limit` where there is none
    // (the end of the input counts as white space).
    std::uint64_t SpaceFrom(std::uint64_t from, std::uint64_t limit) {
        while (from < limit) {
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof MbrEdge, limit - from));
            const std::size_t n = MbrInput.ReadAt(MbrEdge, want, from);
            if (n == 0) {
                MbrInput.FailRead();  // shorter than it was at the start
            }
            const char* space = TTextKernels::FindSpace(MbrEdge, MbrEdge + n);
            if (space != MbrEdge + n) {
                return from + static_cast<std::uint64_t>(space - MbrEdge);
            }
            from += n;
        }
        return limit;
    }

    // Checks and parses the band's tokens into the worker's block, up to the
    // first bad one (kept in MbrStrBad); returns how many were good.
    std::int64_t Parse(std::int64_t band) {
        MbrLngParsed = 0;
        MbrSizeBad = 0;
        const std::uint64_t nominal = MbrCut.Nominal(band);
        const std::uint64_t next = MbrCut.Nominal(band + 1);
        const std::uint64_t from = band == 0 ? nominal : SpaceFrom(nominal, next);
        if (from == next && band != 0) {
            return 0;  // inside a token that an earlier band owns
        }
        const std::uint64_t to =
            band + 1 == MbrCut.MbrLngBands ? MbrCut.MbrSize : SpaceFrom(next, MbrCut.MbrSize);
        MbrReader.RestartAt(MbrInput, from, to, TInput::kBlock);
        double* into = MbrPtrValues.get();
        const char* p;
        const char* safe;
        while (MbrReader.Whole(p, safe)) {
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
    std::size_t MbrSizeBad = 0;  // 0: no bad token (a token has a byte at least)
    char MbrEdge[kEdgePiece];
    bool MbrBoolHanded = false;  // some of the band is placed: it cannot be done again
};

}  // namespace

bool TWholeLoad::Read(TInput& input, const TARCGISScanner::THeader& header, std::uint64_t body,
                      TWindowSink& sink, const TReadOptions& options) {
    TCellPlacer* placer = sink.Placer();
    const std::uint64_t size = input.Size();
    const std::uint64_t length = size > body ? size - body : 0;
    const std::int64_t cells = std::int64_t{header.MbrLngColumns} * header.MbrLngRows;
    if (placer == nullptr || static_cast<std::uint64_t>(cells) > (length + 1) / 2) {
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
    if (options.MbrBetweenPhases) {
        options.MbrBetweenPhases();
    }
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
    if (count.MbrLngBefore < cells) {
        TARCGISScanner::EndOfFile();
    }
    input.CheckUnchanged();
    sink.Finish();
    return true;
}

}  // namespace gridsnip::detail
