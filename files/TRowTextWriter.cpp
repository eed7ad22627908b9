// TRowTextWriter: the exact text of a grid's rows, made in bands on every thread, handed on in
// order.
#include "files/TRowTextWriter.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files/TBandScheduler.h"
#include "files/TProcessors.h"
#include "numbers/TNumberWriter.h"

namespace gridsnip::detail {

namespace {

// A band's text, made and waiting for its turn.
struct TText {
    char* MbrPtrData = nullptr;
    std::size_t MbrSizeLength = 0;
    bool* MbrPtrFree = nullptr;  // its buffer's flag with the thread that owns it
    bool MbrBoolReady = false;
};

// What the threads share: the bands made and not yet handed on, in a ring
// that holds every band in flight (claimed, not yet handed on: at most a
// thread's buffers and the one band it waits to make, for every thread).
// Whichever thread finds the next band to hand on ready hands it on, and every
// ready band after it; the others go on making bands meanwhile, so a thread
// that the system holds back stalls the output only while its own band is the
// next one, never the other threads' work.
struct TShared {
    TShared(const TRowTextWriter::TSink& sink, std::size_t ring)
        : MbrSink(sink), MbrVecRing(ring) {}

    const TRowTextWriter::TSink& MbrSink;
    std::mutex MbrMutex;
    std::condition_variable MbrFreed;  // a buffer was handed on, or the output failed
    std::vector<TText> MbrVecRing;     // band b at b % size
    std::int64_t MbrLngNext = 0;       // the band to hand on next
    bool MbrBoolWriting = false;       // a thread is handing bands on
    bool MbrBoolFailed = false;        // the sink failed: nothing more goes out
};

class TTextWorker : public TBandScheduler::TWorker {
  public:
    TTextWorker(TShared& shared, const TRowTextWriter::TRowAt& rowAt, std::int64_t cells,
                std::int64_t columns, std::int64_t bandCells, char separator)
        : MbrShared(shared),
          MbrRowAt(rowAt),
          MbrLngCells(cells),
          MbrLngColumns(columns),
          MbrLngBandCells(bandCells),
          MbrSeparator(separator),
          // A cell's text and its separator, and at most one line end a cell.
          MbrSizeRoom(static_cast<std::size_t>(bandCells) * (TNumberWriter::kExactCellRoom + 1)),
          MbrPtrText(new char[MbrSizeRoom * TRowTextWriter::kBuffersPerThread]) {
        std::fill(std::begin(MbrBoolFree), std::end(MbrBoolFree), true);
    }

    void Band(std::int64_t band, TBandOrder&) override {
        const std::size_t slot = Take();
        char* const text = MbrPtrText.get() + slot * MbrSizeRoom;
        const std::size_t length = static_cast<std::size_t>(Make(band, text) - text);
        std::unique_lock<std::mutex> lock(MbrShared.MbrMutex);
        if (MbrShared.MbrBoolFailed) {
            MbrBoolFree[slot] = true;
            throw TBandOrder::TStopped{};
        }
        std::vector<TText>& ring = MbrShared.MbrVecRing;
        ring[static_cast<std::size_t>(band) % ring.size()] = {text, length, &MbrBoolFree[slot],
                                                              true};
        if (band != MbrShared.MbrLngNext || MbrShared.MbrBoolWriting) {
            return;  // the thread that hands on the band before it hands this one on
        }
        MbrShared.MbrBoolWriting = true;
        for (;;) {
            TText& next = ring[static_cast<std::size_t>(MbrShared.MbrLngNext) % ring.size()];
            if (!next.MbrBoolReady) {
                break;
            }
            lock.unlock();
            try {
                MbrShared.MbrSink(next.MbrPtrData, next.MbrSizeLength);
            } catch (...) {
                lock.lock();
                MbrShared.MbrBoolFailed = true;
                MbrShared.MbrBoolWriting = false;
                MbrShared.MbrFreed.notify_all();
                throw;
            }
            lock.lock();
            next.MbrBoolReady = false;
            *next.MbrPtrFree = true;
            ++MbrShared.MbrLngNext;
            MbrShared.MbrFreed.notify_all();
        }
        MbrShared.MbrBoolWriting = false;
    }

    // The output is never written twice.
    bool Repeatable() const override { return false; }

  private:
    // One of this thread's buffers, once it is free (its band handed on).
    // Throws TStopped once the output failed.
    std::size_t Take() {
        std::unique_lock<std::mutex> lock(MbrShared.MbrMutex);
        for (;;) {
            if (MbrShared.MbrBoolFailed) {
                throw TBandOrder::TStopped{};
            }
            for (std::size_t slot = 0; slot < TRowTextWriter::kBuffersPerThread; ++slot) {
                if (MbrBoolFree[slot]) {
                    MbrBoolFree[slot] = false;
                    return slot;
                }
            }
            MbrShared.MbrFreed.wait(lock);
        }
    }

    // The text of band `band` at `text`; returns its end.
    char* Make(std::int64_t band, char* text) const {
        const std::int64_t first = band * MbrLngBandCells;
        const std::int64_t last = std::min(first + MbrLngBandCells, MbrLngCells);
        std::int64_t y = first / MbrLngColumns;
        std::int64_t x = first % MbrLngColumns;
        for (std::int64_t cell = first; cell < last;) {
            const std::int64_t count = std::min(MbrLngColumns - x, last - cell);
            text = TNumberWriter::FormatExactCells(text, MbrRowAt(y) + x,
                                                   static_cast<std::size_t>(count), MbrSeparator);
            cell += count;
            x += count;
            if (x == MbrLngColumns) {
                *text++ = '\n';
                x = 0;
                ++y;
            }
        }
        return text;
    }

    TShared& MbrShared;
    const TRowTextWriter::TRowAt& MbrRowAt;
    std::int64_t MbrLngCells;
    std::int64_t MbrLngColumns;
    std::int64_t MbrLngBandCells;
    char MbrSeparator;
    std::size_t MbrSizeRoom;  // bytes a buffer
    std::unique_ptr<char[]> MbrPtrText;
    // Which buffers are free; guarded by the shared mutex (the thread that
    // hands a band on frees its buffer).
    bool MbrBoolFree[TRowTextWriter::kBuffersPerThread];
};

}  // namespace

void TRowTextWriter::Write(const TRowAt& rowAt, std::int64_t rows, std::int64_t columns,
                           char separator, const TSink& sink, const TOptions& options) {
    if (rows <= 0) {
        return;
    }
    if (columns <= 0) {
        // Empty lines only: nothing to spread over threads.
        const std::string lines(static_cast<std::size_t>(std::min<std::int64_t>(rows, 4096)), '\n');
        for (std::int64_t done = 0; done < rows;) {
            const std::int64_t count =
                std::min<std::int64_t>(rows - done, static_cast<std::int64_t>(lines.size()));
            sink(lines.data(), static_cast<std::size_t>(count));
            done += count;
        }
        return;
    }
    // Both counts come from a grid held in memory: their product fits.
    const std::int64_t cells = rows * columns;
    // A grid smaller than a band takes buffers of its own size.
    const std::int64_t bandCells =
        std::min(options.MbrLngBandCells > 0 ? options.MbrLngBandCells : kBandCells, cells);
    const std::int64_t bands = (cells - 1) / bandCells + 1;
    const unsigned threads = static_cast<unsigned>(std::min<std::int64_t>(
        options.MbrIntThreads > 0 ? options.MbrIntThreads
                                  : std::min(TProcessors::Count(), kMostThreads),
        bands));
    TShared shared(sink, std::size_t{threads} * (kBuffersPerThread + 1));
    TBandScheduler::Run(bands, threads, [&]() -> std::unique_ptr<TBandScheduler::TWorker> {
        return std::make_unique<TTextWorker>(shared, rowAt, cells, columns, bandCells, separator);
    });
}

}  // namespace gridsnip::detail
