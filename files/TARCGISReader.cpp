// TARCGISReader: the one reader of ArcGIS ASCII grids, whole or by window, in bounded memory.
#include "files/TARCGISReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gridsnip/grid/TGridError.h>
#include "files/TARCGISScanner.h"
#include "files/TBodyWalk.h"
#include "files/TCancellableInput.h"
#include "files/TCellsSink.h"
#include "files/TGridFile.h"
#include "files/TGridWindow.h"
#include "files/TInputStreamBuf.h"
#include "files/TRowsSink.h"
#include "files/TTokenReader.h"
#include "files/TWholeLoad.h"
#include "grid/TEdgeRule.h"

namespace gridsnip::detail {

namespace {

using THeader = TARCGISScanner::THeader;

// The notes a read once keeps at most (1 MiB).
constexpr std::uint64_t kReadOnceNotes = std::uint64_t{1} << 16;
// Never closer than 16 KiB: a read once walks its notes once.
constexpr std::uint64_t kReadOnceSpacing = std::uint64_t{16} << 10;
// A stream whose header claims more edges than this is first read this far
// before the corners are looked up: a short input then fails without the cost
// of forming billions of edges.
constexpr std::int64_t kLookUpAtOnce = std::int64_t{1} << 22;
constexpr std::size_t kReadAhead = std::size_t{8} << 20;

[[noreturn]] void OutOfRange() {
    throw TGridError(TEdgeRule::kOutOfRange);
}

// Two corners as the window reads take them: none when either is not set, in
// which case the input is only checked and Extract's message follows.
struct TCorners {
    double MbrDblAt[4] = {0, 0, 0, 0};
    bool MbrBoolSet = false;
    TCorners(const TPoint* c1, const TPoint* c2) {
        if (c1 != nullptr && c2 != nullptr) {
            MbrDblAt[0] = c1->MbrDblX;
            MbrDblAt[1] = c1->MbrDblY;
            MbrDblAt[2] = c2->MbrDblX;
            MbrDblAt[3] = c2->MbrDblY;
            MbrBoolSet = true;
        }
    }
    void RequireSet() const {
        if (!MbrBoolSet) {
            throw TGridError(TEdgeRule::kCornerNotSet);
        }
    }
};

void WindowPositional(TInput& input, std::uint64_t body, const THeader& header,
                      const double (&corners)[4], bool lookUp, TWindowSink& sink,
                      const TARCGISReader::TOptions& options) {
    const TGridFile file(input, header, body, options, kReadOnceNotes, kReadOnceSpacing);
    if (!lookUp) {
        return;
    }
    const TGridWindow window(header, corners[0], corners[1], corners[2], corners[3]);
    if (!window.Inside()) {
        OutOfRange();
    }
    options.BetweenPhases();
    file.Read(window, sink, options);
}

void WindowStream(TInput& input, TInputStreamBuf& buffer, const THeader& header,
                  const double (&corners)[4], bool lookUp, TWindowSink& sink) {
    const std::int32_t columns = header.MbrLngColumns;
    const std::int64_t cells = std::int64_t{columns} * header.MbrLngRows;
    // What the header's reader read ahead comes first, then the input.
    std::vector<char> ahead(buffer.Rest(), buffer.Rest() + buffer.RestSize());
    bool ended = false;
    if (std::int64_t{columns} + header.MbrLngRows > kLookUpAtOnce) {
        while (!ended && ahead.size() < kReadAhead) {
            const std::size_t had = ahead.size();
            ahead.resize(had + TInput::kBlock);
            const std::size_t n = input.Read(ahead.data() + had, TInput::kBlock);
            ahead.resize(had + n);
            ended = n == 0;
        }
    }
    // The bytes read ahead, then (unless the input ended) the rest of it.
    const auto from = [&](std::size_t& served, bool more) {
        return [&, more](char* to, std::size_t size) -> std::size_t {
            if (served < ahead.size()) {
                const std::size_t n = std::min(size, ahead.size() - served);
                std::memcpy(to, ahead.data() + served, n);
                served += n;
                return n;
            }
            return more ? input.Read(to, size) : 0;
        };
    };
    std::size_t checked = 0;
    if (ended) {
        // The whole input is here: check it before looking up any corner.
        TTokenReader reader(from(checked, false), TInput::kBlock);
        TBodyWalk(reader, nullptr, 0, columns).Skip(cells);
    }
    std::size_t served = 0;
    TTokenReader reader(from(served, !ended), TInput::kBlock);
    TBodyWalk walk(reader, nullptr, 0, columns);
    if (!lookUp) {
        walk.Skip(cells);
        return;
    }
    const TGridWindow window(header, corners[0], corners[1], corners[2], corners[3]);
    if (!window.Inside()) {
        walk.Skip(cells);
        OutOfRange();
    }
    sink.Begin(window, true);  // held until the input is checked
    walk.Skip(std::int64_t{window.North()} * columns);
    for (std::int32_t row = window.North(); row <= window.South(); ++row) {
        walk.Skip(window.West());
        walk.Row(window.Columns(), sink);
        walk.Skip(columns - 1 - window.East());
    }
    walk.Skip(cells - walk.Cell());
    sink.Finish();
}

// The whole grid of a stream, in order, into `sink`: the bytes the header's
// reader read ahead, then the rest of the input (or of the stream).
void WholeStream(TTokenReader& reader, const THeader& header, TWindowSink& sink) {
    const TGridWindow window =
        TGridWindow::Cells(header, 0, 0, header.MbrLngColumns, header.MbrLngRows);
    sink.Begin(window, true);
    TBodyWalk walk(reader, nullptr, 0, header.MbrLngColumns);
    for (std::int32_t row = 0; row < header.MbrLngRows; ++row) {
        walk.Row(header.MbrLngColumns, sink);
    }
    sink.Finish();
}

// The whole grid of an input into `sink`: a file in one pass on every
// processor where it can be (TWholeLoad), else by both phases; any other
// input in order.
void ReadWholeInto(TInput& input, TWindowSink& sink, const TARCGISReader::TOptions& options,
                   THeader& header) {
    TInputStreamBuf buffer(input);
    header = TGridFile::ReadHeader(buffer);
    sink.Header(header);
    if (!input.Positional()) {
        const char* ahead = buffer.Rest();
        const std::size_t aheadSize = buffer.RestSize();
        std::size_t served = 0;
        TTokenReader reader(
            [&](char* to, std::size_t size) -> std::size_t {
                if (served < aheadSize) {
                    const std::size_t n = std::min(size, aheadSize - served);
                    std::memcpy(to, ahead + served, n);
                    served += n;
                    return n;
                }
                return input.Read(to, size);
            },
            TInput::kBlock);
        WholeStream(reader, header, sink);
        return;
    }
    if (TWholeLoad::Read(input, header, buffer.Taken(), sink, options)) {
        return;
    }
    const TGridFile file(input, header, buffer.Taken(), options, kReadOnceNotes, kReadOnceSpacing);
    options.BetweenPhases();
    file.Read(TGridWindow::Cells(header, 0, 0, header.MbrLngColumns, header.MbrLngRows), sink,
              options);
}

// Runs `read(input, options)` on `input` as the options say: through a
// TCancellableInput when they carry a cancellation flag.
template <typename Read>
auto Watched(TInput& input, const TARCGISReader::TOptions& options, Read read) {
    if (options.MbrPtrCancel == nullptr) {
        return read(input, options);
    }
    TCancellableInput watched(input, *options.MbrPtrCancel);
    TARCGISReader::TOptions plain = options;
    plain.MbrPtrCancel = nullptr;
    return read(static_cast<TInput&>(watched), plain);
}

}  // namespace

void TARCGISReader::ReadWindow(TInput& input, double x1, double y1, double x2, double y2,
                               TWindowSink& sink, const TOptions& options, bool corners) {
    if (options.MbrPtrCancel != nullptr) {
        Watched(input, options, [&](TInput& watched, const TOptions& plain) {
            ReadWindow(watched, x1, y1, x2, y2, sink, plain, corners);
        });
        return;
    }
    const double at[4] = {x1, y1, x2, y2};
    TInputStreamBuf buffer(input);
    const THeader header = TGridFile::ReadHeader(buffer);
    sink.Header(header);
    if (input.Positional()) {
        WindowPositional(input, buffer.Taken(), header, at, corners, sink, options);
    } else {
        WindowStream(input, buffer, header, at, corners, sink);
    }
}

std::unique_ptr<TMap> TARCGISReader::LoadWindow(TInput& input, const TPoint* c1, const TPoint* c2,
                                                const TOptions& options) {
    const TCorners corners(c1, c2);
    TRowsSink sink(false);
    ReadWindow(input, corners.MbrDblAt[0], corners.MbrDblAt[1], corners.MbrDblAt[2],
               corners.MbrDblAt[3], sink, options, corners.MbrBoolSet);
    corners.RequireSet();
    return std::move(sink.MbrMap);
}

std::unique_ptr<TMap> TARCGISReader::ReadWhole(TInput& input, const TOptions& options) {
    return Watched(input, options, [](TInput& watched, const TOptions& plain) {
        TRowsSink sink(true);
        THeader header;
        ReadWholeInto(watched, sink, plain, header);
        return std::move(sink.MbrMap);
    });
}

TARCGISReader::TCells TARCGISReader::ReadCells(TInput& input, const TOptions& options) {
    return Watched(input, options, [](TInput& watched, const TOptions& plain) {
        TCellsSink sink;
        THeader header;
        ReadWholeInto(watched, sink, plain, header);
        return TCells::Whole(header, sink.Release());
    });
}

TARCGISReader::TCells TARCGISReader::TCells::Whole(const THeader& header,
                                                   std::unique_ptr<double[]> values) {
    TCells cells;
    cells.MbrLngColumns = header.MbrLngColumns;
    cells.MbrLngRows = header.MbrLngRows;
    cells.MbrDblWest = header.MbrDblXCorner;
    cells.MbrDblSouth = header.MbrDblYCorner;
    cells.MbrDblCellSize = header.MbrDblCellSize;
    cells.MbrDblNoData = header.MbrDblNoData;
    cells.MbrPtrValues = std::move(values);
    return cells;
}

TARCGISReader::TCells TARCGISReader::ReadWindowCells(TInput& input, double x1, double y1, double x2,
                                                     double y2, const TOptions& options) {
    // The cells, and what places them: the window's corner as the command
    // writes it.
    class TWindowCells : public TCellsSink {
      public:
        void Header(const THeader& header) override {
            MbrCells.MbrDblCellSize = header.MbrDblCellSize;
            MbrCells.MbrDblNoData = header.MbrDblNoData;
        }
        void Begin(const TGridWindow& window, bool held) override {
            MbrCells.MbrLngColumns = window.Columns();
            MbrCells.MbrLngRows = window.Rows();
            window.Corner(MbrCells.MbrDblWest, MbrCells.MbrDblSouth);
            TCellsSink::Begin(window, held);
        }
        void Finish() override { MbrCells.MbrPtrValues = Release(); }

        TCells MbrCells;
    } sink;
    ReadWindow(input, x1, y1, x2, y2, sink, options);
    return std::move(sink.MbrCells);
}

std::unique_ptr<TMap> TARCGISReader::ReadWhole(std::istream& in) {
    TARCGISScanner scanner(in);
    const THeader header = scanner.ReadHeader();
    // Rows grow as their values arrive, so a header that claims far more cells
    // than the input holds fails at the end of the input without having
    // reserved the claimed size first.
    TRowsSink sink(true);
    sink.Header(header);
    WholeStream(scanner.Tokens(), header, sink);
    return std::move(sink.MbrMap);
}

std::unique_ptr<TMap> TARCGISReader::LoadWindow(std::istream& in, const TPoint* c1,
                                                const TPoint* c2) {
    const TCorners corners(c1, c2);
    TARCGISScanner scanner(in);
    const THeader header = scanner.ReadHeader();
    const std::int32_t columns = header.MbrLngColumns;
    const std::int64_t cells = std::int64_t{columns} * header.MbrLngRows;
    TBodyWalk walk(scanner.Tokens(), nullptr, 0, columns);
    if (!corners.MbrBoolSet) {
        walk.Skip(cells);
        corners.RequireSet();
    }
    const double(&at)[4] = corners.MbrDblAt;
    const TGridWindow window(header, at[0], at[1], at[2], at[3]);
    if (!window.Inside()) {
        walk.Skip(cells);
        OutOfRange();
    }
    TRowsSink sink(false);
    sink.Header(header);
    sink.Begin(window, true);
    walk.Skip(std::int64_t{window.North()} * columns);
    for (std::int32_t row = window.North(); row <= window.South(); ++row) {
        walk.Skip(window.West());
        walk.Row(window.Columns(), sink);
        walk.Skip(columns - 1 - window.East());
    }
    walk.Skip(cells - walk.Cell());
    sink.Finish();
    return std::move(sink.MbrMap);
}

}  // namespace gridsnip::detail
