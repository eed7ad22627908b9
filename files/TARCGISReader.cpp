// TARCGISReader: the one reader of ArcGIS ASCII grids, whole or by window, in bounded memory.
#include "files/TARCGISReader.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <gridsnip/grid/TAxis.h>
#include <gridsnip/grid/TGridError.h>
#include "files/TARCGISScanner.h"
#include "files/TBodyCheck.h"
#include "files/TBodyWalk.h"
#include "files/TGridWindow.h"
#include "files/TInputStreamBuf.h"
#include "files/TReadCancelled.h"
#include "files/TTokenReader.h"
#include "files/TWindowLane.h"
#include "grid/TEdgeRule.h"
#include "numbers/TNumberText.h"
#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

namespace {

using THeader = TARCGISScanner::THeader;
using TRows = std::vector<std::vector<double>>;

// A stream whose header claims more edges than this is first read this far
// before the corners are looked up: a short input then fails without the cost
// of forming billions of edges.
constexpr std::int64_t kLookUpAtOnce = std::int64_t{1} << 22;
constexpr std::size_t kReadAhead = std::size_t{8} << 20;
// Until one full row has arrived, ncols is only a claim: rows start this small.
constexpr std::int32_t kFirstRowReserve = 1 << 16;
// A window's rows are read from a file in smaller pieces: a narrow window
// needs little of each row.
constexpr std::size_t kRowPiece = std::size_t{64} << 10;

[[noreturn]] void OutOfRange() {
    throw TGridError(TEdgeRule::kOutOfRange);
}

// The header, read by the format's scanner through a stream over the input.
THeader ReadHeader(TInputStreamBuf& buffer) {
    std::istream in(&buffer);
    // A read error inside the stream passes on as it was thrown.
    in.exceptions(std::ios_base::badbit);
    TARCGISScanner scanner(in);
    return scanner.ReadHeader();
}

// Takes tokens from [p, safe) as TWindowSink::Take does, each parsed by the
// full rule and handed to `store`.
template <typename Store>
const char* ParseTokens(const char* p, const char* safe, std::int64_t& count, const char*& bad,
                        const char*& badEnd, Store store) {
    bad = nullptr;
    // The block kernel finds the token ends; a bad token stops it.
    std::int64_t left = count;
    const char* end = TTextKernels::Tokens(p, safe, left, [&](const char* first, const char* last) {
        double value;
        if (bad == nullptr && (TNumberText::ParsePlainFast(first, last, value) ||
                               TNumberText::ParseDouble(first, last, value))) {
            store(value);
            --count;
            return;
        }
        if (bad == nullptr) {
            bad = first;
            badEnd = last;
        }
        left = 0;
    });
    return bad != nullptr ? bad : end;
}

// Values into rows: each token parsed by the full rule. Rows are appended
// (a window, whose rows grow as their values arrive) or, when `rows` already
// holds them, filled from `first` on (a band of the whole grid).
class TValueSink : public TWindowSink {
  public:
    TValueSink(TRows& rows, std::size_t first, std::size_t reserve)
        : MbrRows(rows), MbrSizeRow(first), MbrSizeReserve(reserve) {}

    void Header(const THeader&) override {}
    void Begin(const TGridWindow&, bool) override {}
    const char* Take(const char* p, const char* safe, std::int64_t& count, const char*& bad,
                     const char*& badEnd) override {
        if (MbrSizeRow == MbrRows.size()) {
            MbrRows.emplace_back();
        }
        std::vector<double>& row = MbrRows[MbrSizeRow];
        if (row.capacity() == 0) {
            row.reserve(MbrSizeReserve);
        }
        return ParseTokens(p, safe, count, bad, badEnd,
                           [&](double value) { row.push_back(value); });
    }
    void EndRow() override {
        // Once a whole row has arrived, the next ones are known to be as long.
        if (MbrSizeRow < MbrRows.size()) {
            MbrSizeReserve = MbrRows[MbrSizeRow].size();
        }
        ++MbrSizeRow;
    }
    void Finish() override {}

  private:
    TRows& MbrRows;
    std::size_t MbrSizeRow;
    std::size_t MbrSizeReserve;
};

// A token reader for WalkRows, with a buffer of one block.
TTokenReader RowReader() {
    return TTokenReader([](char*, std::size_t) -> std::size_t { return 0; }, TInput::kBlock);
}

// Phase 2: the rows first .. last, from column west on, `width` of them each,
// each row found from the nearest note, or from where the row before ended.
void WalkRows(TTokenReader& reader, const TInput& input,
              const std::vector<TBodyCheck::TNote>& notes, std::int32_t columns, std::int32_t first,
              std::int32_t last, std::int32_t west, std::int64_t width, std::size_t piece,
              TWindowSink& sink) {
    bool started = false;
    std::int64_t at = 0;  // the cell the reader stands before
    for (std::int32_t row = first; row <= last; ++row) {
        const std::int64_t target = std::int64_t{row} * columns + west;
        const auto note = std::upper_bound(notes.begin(), notes.end(), target,
                                           [](std::int64_t cell, const TBodyCheck::TNote& n) {
                                               return cell < n.MbrLngCell;
                                           }) -
                          1;
        if (!started || note->MbrLngCell > at) {
            reader.Restart(TTokenReader::Range(input, note->MbrSizeOffset, input.Size(), piece));
            at = note->MbrLngCell;
            started = true;
        }
        TBodyWalk walk(reader, &input, at, columns);
        walk.Skip(target - at);
        walk.Row(width, sink);
        at = walk.Cell();
    }
}

// The text a band of phase 2 is cut for: three quarters of a lane's block
// of 1 MiB, judged by the body's bytes per cell (a value copied through takes
// as many bytes as it had). A band that fits its block never waits before its
// end, so the threads run side by side; one that outgrows it (values longer
// than the file's mean, or a row longer than the block) only waits, holding
// its block. A band is one row at least.
constexpr double kBandText = 768 << 10;

// Phase 2 on `threads` threads, when the sink gives lanes: the window's rows
// in bands (`bytesPerCell`: the body's length by its cells), claimed in order
// by the threads (the calling one among them), each walked into the thread's
// lane, which hands the bands on in order. Returns false, having done
// nothing, when one thread would do: one thread asked for, a window of one
// band, a sink without lanes, or no memory for the calling thread's lane. Throws what the
// one-thread walk meets first: the failure of the first band that fails (bands after it stop, bands
// before it are handed on). A worker that cannot be started, or for which there is no memory for a
// lane and a reader, leaves its bands to the others. Memory: a lane and a row reader (one block) a
// thread.
bool WalkBands(const TInput& input, const std::vector<TBodyCheck::TNote>& notes,
               std::int32_t columns, double bytesPerCell, const TGridWindow& window,
               unsigned threads, TWindowSink& sink) {
    const std::int64_t rows = window.Rows();
    const std::int64_t width = window.Columns();
    const std::int64_t share = (rows + 4 * threads - 1) / (4 * threads);
    const double fits = kBandText / std::max(bytesPerCell, 1.0) / static_cast<double>(width);
    const std::int64_t height =
        std::max<std::int64_t>(1, std::min<std::int64_t>(static_cast<std::int64_t>(fits), share));
    const std::int64_t bands = (rows + height - 1) / height;
    if (threads < 2 || bands < 2) {
        return false;
    }
    // Each thread's lane and reader, had here before any thread starts: the
    // calling thread's first (without them the one-thread walk goes on alone),
    // then as many more as there is memory for.
    struct TThreadWork {
        std::unique_ptr<TWindowLane> MbrLane;
        TTokenReader MbrReader;
    };
    std::vector<TThreadWork> work;
    try {
        work.reserve(threads);
        TTokenReader reader = RowReader();
        std::unique_ptr<TWindowLane> lane = sink.Lane();  // the last that may fail
        if (!lane) {
            return false;
        }
        work.push_back({std::move(lane), std::move(reader)});
    } catch (const std::bad_alloc&) {
        return false;  // no memory for a second block: the one-thread walk
    }
    try {
        while (work.size() < threads) {
            std::unique_ptr<TWindowLane> lane = sink.Lane();
            work.push_back({std::move(lane), RowReader()});
        }
    } catch (const std::bad_alloc&) {
        // The bands go to the threads there is memory for.
    }
    std::atomic<std::int64_t> claimed{0};
    std::mutex failing;
    std::int64_t failed = bands;  // the first band that failed
    std::exception_ptr error;
    const auto walk = [&](TWindowLane& lane, TTokenReader& reader) {
        for (;;) {
            const std::int64_t band = claimed.fetch_add(1);
            {
                const std::lock_guard<std::mutex> lock(failing);
                if (band >= failed) {
                    return;
                }
            }
            try {
                const auto first = static_cast<std::int32_t>(window.North() + band * height);
                const auto last = static_cast<std::int32_t>(
                    std::min<std::int64_t>(window.South(), first + height - 1));
                lane.BeginBand(band);
                WalkRows(reader, input, notes, columns, first, last, window.West(), width,
                         kRowPiece, lane);
                lane.EndBand();
            } catch (const TWindowLane::TStopped&) {
                return;  // a band before this one failed
            } catch (...) {
                {
                    const std::lock_guard<std::mutex> lock(failing);
                    if (band < failed) {
                        failed = band;
                        error = std::current_exception();
                    }
                }
                lane.Fail(band);
                return;
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        try {
            workers.reserve(work.size() - 1);
            for (std::size_t k = 1; k < work.size(); ++k) {
                workers.emplace_back([&, k] { walk(*work[k].MbrLane, work[k].MbrReader); });
            }
        } catch (const std::system_error&) {
            // No more threads to be had: the bands go to those there are.
        } catch (const std::bad_alloc&) {
        }
        walk(*work[0].MbrLane, work[0].MbrReader);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return true;
}

void WindowPositional(TInput& input, std::uint64_t body, const THeader& header,
                      const double (&corners)[4], bool lookUp, TWindowSink& sink,
                      const TARCGISReader::TOptions& options) {
    const std::vector<TBodyCheck::TNote> notes =
        TBodyCheck::Check(input, body, header, options.MbrIntThreads, options.MbrSizeNoteSpacing);
    if (!lookUp) {
        return;
    }
    const TGridWindow window(header, corners[0], corners[1], corners[2], corners[3]);
    if (!window.Inside()) {
        OutOfRange();
    }
    if (options.MbrBetweenPhases) {
        options.MbrBetweenPhases();
    }
    // Phase 2 trusts what phase 1 checked: the file must still be the one
    // checked, now and once its last byte has been read.
    input.CheckUnchanged();
    sink.Begin(window, false);
    const std::uint64_t length = input.Size() > body ? input.Size() - body : 0;
    const unsigned threads = TBodyCheck::Threads(options.MbrIntThreads, length);
    const double cells = static_cast<double>(header.MbrLngColumns) * header.MbrLngRows;
    if (!WalkBands(input, notes, header.MbrLngColumns, static_cast<double>(length) / cells, window,
                   threads, sink)) {
        TTokenReader reader = RowReader();
        WalkRows(reader, input, notes, header.MbrLngColumns, window.North(), window.South(),
                 window.West(), window.Columns(), kRowPiece, sink);
    }
    input.CheckUnchanged();
    sink.Finish();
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

// The edge axes, as the header places them: Y edges from the southern edge
// (last point) northward, X edges from the western edge eastward, both by
// successive addition of the cell size. X edges carry the northern edge as Y.
std::unique_ptr<TAxis> MakeYEdges(const THeader& header) {
    auto edges = std::make_unique<TAxis>(header.MbrDblCellSize, header.MbrLngRows + 1);
    TEdgeRule::Form(header.MbrDblYCorner, header.MbrDblCellSize, header.MbrLngRows,
                    [&](std::int32_t k, double y) {
                        edges->SetPoint(header.MbrLngRows - k, new TPoint(header.MbrDblXCorner, y));
                    });
    return edges;
}

std::unique_ptr<TAxis> MakeXEdges(const THeader& header, double northernEdge) {
    auto edges = std::make_unique<TAxis>(header.MbrDblCellSize, header.MbrLngColumns + 1);
    TEdgeRule::Form(
        header.MbrDblXCorner, header.MbrDblCellSize, header.MbrLngColumns,
        [&](std::int32_t k, double x) { edges->SetPoint(k, new TPoint(x, northernEdge)); });
    return edges;
}

// The whole grid's map from its rows, placed as the header says.
std::unique_ptr<TMap> WholeMap(const THeader& header, TRows rows) {
    auto map = std::make_unique<TMap>(header.MbrDblCellSize);
    map->MbrVecValues = std::move(rows);
    map->MbrLngXDim = header.MbrLngColumns;
    map->MbrLngYDim = header.MbrLngRows;
    map->MbrDblNoData = header.MbrDblNoData;
    const std::unique_ptr<TAxis> yEdges = MakeYEdges(header);
    const std::unique_ptr<TAxis> xEdges = MakeXEdges(header, yEdges->GetPoint(0)->MbrDblY);
    map->SetXAxisInterval(xEdges.get());
    map->SetYAxisInterval(yEdges.get());
    return map;
}

// A window's map: the source's centre points over the window, as Extract
// copies them, and the window's values; the source's no-data marker.
std::unique_ptr<TMap> WindowMap(const THeader& header, const TGridWindow& window, TRows rows) {
    const std::unique_ptr<TAxis> x = window.XCentres();
    const std::unique_ptr<TAxis> y = window.YCentres();
    auto map = std::make_unique<TMap>(x.get(), y.get());
    map->MbrVecValues = std::move(rows);
    map->MbrDblNoData = header.MbrDblNoData;
    return map;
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

// The window's sink that keeps its values; the map is made at the end.
class TWindowValues : public TWindowSink {
  public:
    void Header(const THeader& header) override { MbrHeader = header; }
    void Begin(const TGridWindow& window, bool) override {
        MbrWindow = std::make_unique<TGridWindow>(window);
        MbrValues = std::make_unique<TValueSink>(
            MbrRows, 0, static_cast<std::size_t>(std::min(window.Columns(), kFirstRowReserve)));
    }
    const char* Take(const char* first, const char* safe, std::int64_t& count, const char*& bad,
                     const char*& badEnd) override {
        return MbrValues->Take(first, safe, count, bad, badEnd);
    }
    void EndRow() override { MbrValues->EndRow(); }
    void Finish() override { MbrMap = WindowMap(MbrHeader, *MbrWindow, std::move(MbrRows)); }

    std::unique_ptr<TMap> MbrMap;

  private:
    THeader MbrHeader;
    std::unique_ptr<TGridWindow> MbrWindow;
    TRows MbrRows;
    std::unique_ptr<TValueSink> MbrValues;
};

// Phase 1 of a whole read: the body checked and its notes, then the file
// found still the one checked before phase 2 trusts them.
std::vector<TBodyCheck::TNote> CheckWhole(const TInput& input, std::uint64_t body,
                                          const THeader& header,
                                          const TARCGISReader::TOptions& options) {
    std::vector<TBodyCheck::TNote> notes =
        TBodyCheck::Check(input, body, header, options.MbrIntThreads, options.MbrSizeNoteSpacing);
    if (options.MbrBetweenPhases) {
        options.MbrBetweenPhases();
    }
    input.CheckUnchanged();
    return notes;
}

// Phase 2 of a whole read: the rows in bands, one band a thread, each thread
// filling its own rows. A failure reaches the caller as the one a sequential
// reader meets first (the band nearest the start); a worker short of memory,
// or one that cannot be started, leaves its band to the calling thread.
// `readRows(first, last)` reads the rows first .. last (and may throw).
template <typename ReadRows>
void ReadBands(const THeader& header, unsigned threads, ReadRows readRows) {
    const std::int32_t height = header.MbrLngRows;
    const std::int32_t bands =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::max(1u, threads), height));
    struct TBand {
        std::int32_t MbrLngFirst, MbrLngLast;
        std::exception_ptr MbrError;
    };
    std::vector<TBand> work;
    for (std::int32_t k = 0; k < bands; ++k) {
        work.push_back({static_cast<std::int32_t>(std::int64_t{height} * k / bands),
                        static_cast<std::int32_t>(std::int64_t{height} * (k + 1) / bands) - 1,
                        nullptr});
    }
    const auto read = [&](TBand& band) {
        try {
            readRows(band.MbrLngFirst, band.MbrLngLast);
        } catch (...) {
            band.MbrError = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> workers;
        std::size_t started = 1;
        try {
            workers.reserve(work.size() - 1);
            for (; started < work.size(); ++started) {
                workers.emplace_back([&, started] { read(work[started]); });
            }
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
        read(work[0]);
        for (std::size_t k = started; k < work.size(); ++k) {
            read(work[k]);
        }
    }
    for (TBand& band : work) {
        if (band.MbrError) {
            try {
                std::rethrow_exception(band.MbrError);
            } catch (const std::bad_alloc&) {
                // Memory a band could not have while every thread ran: this
                // thread tries once more, alone; only then is memory short.
                band.MbrError = nullptr;
                read(band);
                if (band.MbrError) {
                    std::rethrow_exception(band.MbrError);
                }
            }
        }
    }
}

// An input that stops once its caller's flag is set: every read of the reader,
// by any thread, goes through Read or ReadAt.
class TCancellableInput : public TInput {
  public:
    TCancellableInput(TInput& input, const std::atomic<bool>& cancel)
        : MbrInput(input), MbrCancel(cancel) {}

    std::size_t Read(char* to, std::size_t size) override {
        Poll();
        return MbrInput.Read(to, size);
    }
    bool Positional() const override { return MbrInput.Positional(); }
    std::uint64_t Size() const override { return MbrInput.Size(); }
    std::size_t ReadAt(char* to, std::size_t size, std::uint64_t offset) const override {
        Poll();
        return MbrInput.ReadAt(to, size, offset);
    }
    void CheckUnchanged() const override { MbrInput.CheckUnchanged(); }
    bool Identity(TFileId& id) const override { return MbrInput.Identity(id); }
    [[noreturn]] void FailRead() const override {
        MbrInput.FailRead();
        std::abort();  // not reached: FailRead throws
    }

  private:
    void Poll() const {
        if (MbrCancel.load(std::memory_order_relaxed)) {
            throw TReadCancelled();
        }
    }

    TInput& MbrInput;
    const std::atomic<bool>& MbrCancel;
};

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

// A block of doubles filled in order: had at once for a known count, or
// grown (doubling, up to the count expected) as values arrive from a stream.
class TCellBlock {
  public:
    TCellBlock(std::int64_t expected, bool grow) : MbrLngExpected(expected) {
        Reserve(grow ? std::min<std::int64_t>(expected, kFirstRowReserve) : expected);
    }
    void Put(double value) {
        if (MbrLngSize == MbrLngCapacity) {
            Reserve(std::min(MbrLngExpected, std::max<std::int64_t>(1, MbrLngCapacity * 2)));
        }
        MbrPtrValues[static_cast<std::size_t>(MbrLngSize++)] = value;
    }
    double* At(std::int64_t cell) { return MbrPtrValues.get() + cell; }
    std::unique_ptr<double[]> Release() { return std::move(MbrPtrValues); }

  private:
    void Reserve(std::int64_t capacity) {
        // Not zeroed: every cell is written before the block is handed out.
        std::unique_ptr<double[]> values(new double[static_cast<std::size_t>(capacity)]);
        if (MbrLngSize > 0) {
            std::memcpy(values.get(), MbrPtrValues.get(),
                        static_cast<std::size_t>(MbrLngSize) * sizeof(double));
        }
        MbrPtrValues = std::move(values);
        MbrLngCapacity = capacity;
    }

    std::int64_t MbrLngExpected;
    std::int64_t MbrLngSize = 0, MbrLngCapacity = 0;
    std::unique_ptr<double[]> MbrPtrValues;
};

// Values into a TCellBlock, in order.
class TBlockSink : public TWindowSink {
  public:
    explicit TBlockSink(TCellBlock* block = nullptr) : MbrPtrBlock(block) {}
    void Header(const THeader&) override {}
    void Begin(const TGridWindow&, bool) override {}
    const char* Take(const char* first, const char* safe, std::int64_t& count, const char*& bad,
                     const char*& badEnd) override {
        TCellBlock& block = *MbrPtrBlock;
        return ParseTokens(first, safe, count, bad, badEnd,
                           [&](double value) { block.Put(value); });
    }
    void EndRow() override {}
    void Finish() override {}

  protected:
    TCellBlock* MbrPtrBlock;
};

// A window's values into one block: had at once from a checked file, grown as
// they arrive from a stream.
class TWindowCells : public TBlockSink {
  public:
    void Header(const THeader& header) override {
        MbrCells.MbrDblCellSize = header.MbrDblCellSize;
        MbrCells.MbrDblNoData = header.MbrDblNoData;
    }
    void Begin(const TGridWindow& window, bool held) override {
        MbrCells.MbrLngColumns = window.Columns();
        MbrCells.MbrLngRows = window.Rows();
        window.Corner(MbrCells.MbrDblWest, MbrCells.MbrDblSouth);
        MbrBlock =
            std::make_unique<TCellBlock>(std::int64_t{window.Columns()} * window.Rows(), held);
        MbrPtrBlock = MbrBlock.get();
    }
    void Finish() override { MbrCells.MbrPtrValues = MbrBlock->Release(); }

    TARCGISReader::TCells MbrCells;

  private:
    std::unique_ptr<TCellBlock> MbrBlock;
};

// The rows first .. last of a grid into their places in one block.
class TBandCells : public TWindowSink {
  public:
    explicit TBandCells(double* at) : MbrPtrAt(at) {}
    void Header(const THeader&) override {}
    void Begin(const TGridWindow&, bool) override {}
    const char* Take(const char* first, const char* safe, std::int64_t& count, const char*& bad,
                     const char*& badEnd) override {
        return ParseTokens(first, safe, count, bad, badEnd,
                           [&](double value) { *MbrPtrAt++ = value; });
    }
    void EndRow() override {}
    void Finish() override {}

  private:
    double* MbrPtrAt;
};

// The cells of the whole grid, read in order from a stream: the bytes the
// header's reader read ahead, then the rest of the input.
void WholeStreamCells(TInput& input, TInputStreamBuf& buffer, const THeader& header,
                      TCellBlock& block) {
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
    TBodyWalk walk(reader, nullptr, 0, header.MbrLngColumns);
    TBlockSink sink(&block);
    for (std::int32_t row = 0; row < header.MbrLngRows; ++row) {
        walk.Row(header.MbrLngColumns, sink);
    }
}

}  // namespace

std::unique_ptr<TWindowLane> TWindowSink::Lane() {
    return nullptr;
}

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
    const THeader header = ReadHeader(buffer);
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
    TWindowValues sink;
    ReadWindow(input, corners.MbrDblAt[0], corners.MbrDblAt[1], corners.MbrDblAt[2],
               corners.MbrDblAt[3], sink, options, corners.MbrBoolSet);
    corners.RequireSet();
    return std::move(sink.MbrMap);
}

std::unique_ptr<TMap> TARCGISReader::ReadWhole(TInput& input, const TOptions& options) {
    if (options.MbrPtrCancel != nullptr) {
        return Watched(input, options, [](TInput& watched, const TOptions& plain) {
            return ReadWhole(watched, plain);
        });
    }
    TInputStreamBuf buffer(input);
    if (!input.Positional()) {
        std::istream in(&buffer);
        in.exceptions(std::ios_base::badbit);
        return ReadWhole(in);
    }
    const THeader header = ReadHeader(buffer);
    const std::uint64_t body = buffer.Taken();
    const std::vector<TBodyCheck::TNote> notes = CheckWhole(input, body, header, options);
    // Phase 1 found every value the header claims: the rows can be had at once.
    TRows rows(static_cast<std::size_t>(header.MbrLngRows));
    const std::uint64_t length = input.Size() > body ? input.Size() - body : 0;
    ReadBands(header, TBodyCheck::Threads(options.MbrIntThreads, length),
              [&](std::int32_t first, std::int32_t last) {
                  for (std::int32_t row = first; row <= last; ++row) {
                      std::vector<double>().swap(rows[static_cast<std::size_t>(row)]);
                  }
                  TValueSink sink(rows, static_cast<std::size_t>(first),
                                  static_cast<std::size_t>(header.MbrLngColumns));
                  TTokenReader reader = RowReader();
                  WalkRows(reader, input, notes, header.MbrLngColumns, first, last, 0,
                           header.MbrLngColumns, TInput::kBlock, sink);
              });
    input.CheckUnchanged();
    return WholeMap(header, std::move(rows));
}

TARCGISReader::TCells TARCGISReader::ReadCells(TInput& input, const TOptions& options) {
    if (options.MbrPtrCancel != nullptr) {
        return Watched(input, options, [](TInput& watched, const TOptions& plain) {
            return ReadCells(watched, plain);
        });
    }
    TInputStreamBuf buffer(input);
    const THeader header = ReadHeader(buffer);
    TCells cells;
    cells.MbrLngColumns = header.MbrLngColumns;
    cells.MbrLngRows = header.MbrLngRows;
    cells.MbrDblWest = header.MbrDblXCorner;
    cells.MbrDblSouth = header.MbrDblYCorner;
    cells.MbrDblCellSize = header.MbrDblCellSize;
    cells.MbrDblNoData = header.MbrDblNoData;
    const std::int64_t count = std::int64_t{header.MbrLngColumns} * header.MbrLngRows;
    if (!input.Positional()) {
        TCellBlock block(count, true);
        WholeStreamCells(input, buffer, header, block);
        cells.MbrPtrValues = block.Release();
        return cells;
    }
    const std::uint64_t body = buffer.Taken();
    const std::vector<TBodyCheck::TNote> notes = CheckWhole(input, body, header, options);
    // Phase 1 found every value the header claims: the block can be had at once.
    TCellBlock block(count, false);
    const std::uint64_t length = input.Size() > body ? input.Size() - body : 0;
    const std::int32_t columns = header.MbrLngColumns;
    ReadBands(header, TBodyCheck::Threads(options.MbrIntThreads, length),
              [&](std::int32_t first, std::int32_t last) {
                  TBandCells sink(block.At(std::int64_t{first} * columns));
                  TTokenReader reader = RowReader();
                  WalkRows(reader, input, notes, columns, first, last, 0, columns, TInput::kBlock,
                           sink);
              });
    input.CheckUnchanged();
    cells.MbrPtrValues = block.Release();
    return cells;
}

TARCGISReader::TCells TARCGISReader::ReadWindowCells(TInput& input, double x1, double y1, double x2,
                                                     double y2, const TOptions& options) {
    TWindowCells sink;
    ReadWindow(input, x1, y1, x2, y2, sink, options);
    return std::move(sink.MbrCells);
}

std::unique_ptr<TMap> TARCGISReader::ReadWhole(std::istream& in) {
    TARCGISScanner scanner(in);
    const THeader header = scanner.ReadHeader();
    // Rows grow as their values arrive, so a header that claims far more cells
    // than the input holds fails at the end of the input without having
    // reserved the claimed size first.
    TRows rows;
    TValueSink sink(rows, 0,
                    static_cast<std::size_t>(std::min(header.MbrLngColumns, kFirstRowReserve)));
    TBodyWalk walk(scanner.Tokens(), nullptr, 0, header.MbrLngColumns);
    for (std::int32_t y = 0; y < header.MbrLngRows; ++y) {
        walk.Row(header.MbrLngColumns, sink);
    }
    return WholeMap(header, std::move(rows));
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
    TRows rows;
    TValueSink sink(rows, 0,
                    static_cast<std::size_t>(std::min(window.Columns(), kFirstRowReserve)));
    walk.Skip(std::int64_t{window.North()} * columns);
    for (std::int32_t row = window.North(); row <= window.South(); ++row) {
        walk.Skip(window.West());
        walk.Row(window.Columns(), sink);
        walk.Skip(columns - 1 - window.East());
    }
    walk.Skip(cells - walk.Cell());
    return WindowMap(header, window, std::move(rows));
}

}  // namespace gridsnip::detail
