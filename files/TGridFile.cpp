// TGridFile: a grid file opened once, its body checked, and any window of it read at its cost.
#include "files/TGridFile.h"

#include <algorithm>
#include <istream>
#include <memory>
#include <new>
#include <optional>

#include "files/TBandScheduler.h"
#include "files/TBodyWalk.h"
#include "files/TCancellableInput.h"
#include "files/TTokenReader.h"
#include "files/TWindowLane.h"

namespace gridsnip::detail {

namespace {

using TNote = TGridFile::TNote;

// A window's rows are read in smaller pieces: a narrow window needs little of
// each row. A piece is what a row of the window takes from its note: the
// text between two notes (skipped before the window's first cell) and the
// window's cells at half again the body's mean bytes per cell, at least
// kLeastPiece and at most kRowPiece; a row that needs more reads on.
constexpr std::size_t kRowPiece = std::size_t{64} << 10;
constexpr std::size_t kLeastPiece = std::size_t{4} << 10;

std::size_t RowPiece(std::uint64_t length, std::size_t notes, double bytesPerCell,
                     std::int64_t width) {
    const double between =
        static_cast<double>(length) / static_cast<double>(std::max<std::size_t>(notes, 1));
    const double wanted = between + 1.5 * bytesPerCell * static_cast<double>(width);
    return static_cast<std::size_t>(
        std::clamp(wanted, static_cast<double>(kLeastPiece), static_cast<double>(kRowPiece)));
}

// The text a band of phase 2 is cut for: three quarters of a lane's block
// of 1 MiB, judged by the body's bytes per cell (a value copied through takes
// as many bytes as it had). A band that fits its block never waits before its
// end, so the threads run side by side; one that outgrows it (values longer
// than the file's mean, or a row longer than the block) only waits, holding
// its block. A band is one row at least.
constexpr double kBandText = 768 << 10;

// A token reader for WalkRows, with a buffer of one block.
TTokenReader RowReader() {
    return TTokenReader(nullptr, TInput::kBlock);
}

// The rows first .. last of the window, each row found from the nearest note,
// or from where the row before ended.
void WalkRows(TTokenReader& reader, const TInput& input, const std::vector<TNote>& notes,
              std::int32_t columns, std::int32_t first, std::int32_t last, std::int32_t west,
              std::int64_t width, std::size_t piece, TWindowSink& sink) {
    bool started = false;
    std::int64_t at = 0;  // the cell the reader stands before
    for (std::int32_t row = first; row <= last; ++row) {
        const std::int64_t target = std::int64_t{row} * columns + west;
        const auto note = std::upper_bound(notes.begin(), notes.end(), target,
                                           [](std::int64_t cell, const TNote& n) {
                                               return cell < n.MbrLngCell;
                                           }) -
                          1;
        if (!started || note->MbrLngCell > at) {
            reader.RestartAt(input, note->MbrOffset, input.Size(), piece);
            at = note->MbrLngCell;
            started = true;
        }
        TBodyWalk walk(reader, &input, at, columns);
        walk.Skip(target - at);
        walk.Row(width, sink);
        at = walk.Cell();
    }
}

// One thread of phase 2: its lane and its row reader, had before it starts.
class TBandWorker : public TBandScheduler::TWorker {
  public:
    TBandWorker(const TInput& input, const std::vector<TNote>& notes, std::int32_t columns,
                const TGridWindow& window, std::int64_t height, std::size_t piece,
                TTokenReader reader, std::unique_ptr<TWindowLane> lane)
        : MbrInput(input),
          MbrNotes(notes),
          MbrColumns(columns),
          MbrWindow(window),
          MbrLngHeight(height),
          MbrSizePiece(piece),
          MbrReader(std::move(reader)),
          MbrLane(std::move(lane)) {}

    void Band(std::int64_t band, TBandOrder& order) override {
        const auto first = static_cast<std::int32_t>(MbrWindow.North() + band * MbrLngHeight);
        const auto last = static_cast<std::int32_t>(
            std::min<std::int64_t>(MbrWindow.South(), first + MbrLngHeight - 1));
        MbrLane->BeginBand(band, first - MbrWindow.North(), order);
        WalkRows(MbrReader, MbrInput, MbrNotes, MbrColumns, first, last, MbrWindow.West(),
                 MbrWindow.Columns(), MbrSizePiece, *MbrLane);
        MbrLane->EndBand();
    }
    bool Repeatable() const override { return MbrLane->Repeatable(); }

  private:
    const TInput& MbrInput;
    const std::vector<TNote>& MbrNotes;
    std::int32_t MbrColumns;
    const TGridWindow& MbrWindow;
    std::int64_t MbrLngHeight;
    std::size_t MbrSizePiece;  // what a row reads from its note at a time
    TTokenReader MbrReader;
    std::unique_ptr<TWindowLane> MbrLane;
};

// The first lane could not be had, or the sink has none: one thread walks.
struct TOneThread {};

}  // namespace

TGridFile::THeader TGridFile::ReadHeader(TInputStreamBuf& buffer) {
    std::istream in(&buffer);
    // A read error inside the stream passes on as it was thrown.
    in.exceptions(std::ios_base::badbit);
    TARCGISScanner scanner(in);
    return scanner.ReadHeader();
}

TGridFile::TGridFile(TInput& input, const THeader& header, std::uint64_t body,
                     const TReadOptions& options, std::uint64_t mostNotes,
                     std::uint64_t leastSpacing)
    : MbrInput(input), MbrHeader(header), MbrBody(body) {
    const std::uint64_t length = input.Size() > body ? input.Size() - body : 0;
    const std::uint64_t spacing = options.MbrSizeNoteSpacing != 0
                                      ? options.MbrSizeNoteSpacing
                                      : TBodyCheck::Spacing(length, mostNotes, leastSpacing);
    if (options.MbrPtrCancel != nullptr) {
        TCancellableInput watched(input, *options.MbrPtrCancel);
        MbrVecNotes = TBodyCheck::Check(watched, body, header, options.MbrIntThreads, spacing);
    } else {
        MbrVecNotes = TBodyCheck::Check(input, body, header, options.MbrIntThreads, spacing);
    }
}

TGridFile::TGridFile(TInput& input, const THeader& header, std::uint64_t body,
                     std::vector<TNote> notes)
    : MbrInput(input), MbrHeader(header), MbrBody(body), MbrVecNotes(std::move(notes)) {}

void TGridFile::Read(const TGridWindow& window, TWindowSink& sink,
                     const TReadOptions& options) const {
    const std::uint64_t length = MbrInput.Size() > MbrBody ? MbrInput.Size() - MbrBody : 0;
    const unsigned threads = TBodyCheck::Threads(options.MbrIntThreads, length);
    // Every read trusts what phase 1 checked: the file must still be the one
    // checked, now and once its last byte has been read.
    MbrInput.CheckUnchanged();
    // The calling thread's reader before the sink's result where it can be
    // had: every walk needs it, and the result's rows, had first, could spread
    // over the room the check's buffers left, so that one thread's block no
    // longer fits where a run on one processor had it. Else it is asked for
    // again once the result is had.
    std::optional<TTokenReader> reader;
    try {
        reader.emplace(RowReader());
    } catch (const std::bad_alloc&) {
    }
    sink.Begin(window, false);
    if (options.MbrPtrCancel != nullptr) {
        TCancellableInput watched(MbrInput, *options.MbrPtrCancel);
        ReadFrom(watched, window, sink, threads, reader);
    } else {
        ReadFrom(MbrInput, window, sink, threads, reader);
    }
    reader.reset();  // not held while the sink finishes
    MbrInput.CheckUnchanged();
    sink.Finish();
}

void TGridFile::ReadFrom(TInput& input, const TGridWindow& window, TWindowSink& sink,
                         unsigned threads, std::optional<TTokenReader>& reader) const {
    const std::int32_t columns = MbrHeader.MbrLngColumns;
    const std::int64_t rows = window.Rows();
    const std::int64_t width = window.Columns();
    const std::uint64_t length = input.Size() > MbrBody ? input.Size() - MbrBody : 0;
    const double bytesPerCell =
        static_cast<double>(length) / (static_cast<double>(columns) * MbrHeader.MbrLngRows);
    // Bands: at least four a thread where the window has the rows, each cut
    // for the text a lane holds.
    const std::int64_t share = (rows + 4 * threads - 1) / (4 * threads);
    const double fits = kBandText / std::max(bytesPerCell, 1.0) / static_cast<double>(width);
    const std::int64_t height =
        std::max<std::int64_t>(1, std::min<std::int64_t>(static_cast<std::int64_t>(fits), share));
    const std::int64_t bands = (rows + height - 1) / height;
    const std::size_t piece = RowPiece(length, MbrVecNotes.size(), bytesPerCell, width);
    if (threads >= 2 && bands >= 2) {
        bool made = false;
        try {
            TBandScheduler::Run(bands, threads, [&]() -> std::unique_ptr<TBandScheduler::TWorker> {
                // The lane last: a sink hands its rows to lanes once it gives
                // the first, and the one-thread walk can no longer have them.
                // The first worker takes the calling thread's reader.
                std::optional<TTokenReader> own;
                if (made || !reader) {
                    own.emplace(RowReader());
                }
                std::unique_ptr<TWindowLane> lane = sink.Lane();
                if (!lane) {
                    throw TOneThread{};
                }
                made = true;
                if (!own) {
                    own.emplace(std::move(*reader));
                    reader.reset();
                }
                return std::make_unique<TBandWorker>(input, MbrVecNotes, columns, window, height,
                                                     piece, std::move(*own), std::move(lane));
            });
            return;
        } catch (const TOneThread&) {
        } catch (const std::bad_alloc&) {
            if (made) {
                throw;
            }
            // No memory for the first lane: the one-thread walk, as before.
        }
    }
    if (!reader) {
        reader.emplace(RowReader());
    }
    WalkRows(*reader, input, MbrVecNotes, columns, window.North(), window.South(), window.West(),
             width, piece, sink);
}

}  // namespace gridsnip::detail
