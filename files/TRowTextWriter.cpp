// TRowTextWriter: the exact text of a grid's rows, made in bands on every thread, handed on in
// order.
#include "files/TRowTextWriter.h"

#include <algorithm>
#include <memory>
#include <string>

#include "files/TBandScheduler.h"
#include "files/TProcessors.h"
#include "numbers/TNumberWriter.h"

namespace gridsnip::detail {

namespace {

// One thread's band: its cells' text made into a buffer of its own while other
// threads make theirs, then handed on at its turn.
class TTextWorker : public TBandScheduler::TWorker {
  public:
    TTextWorker(const TRowTextWriter::TRowAt& rowAt, std::int64_t cells, std::int64_t columns,
                std::int64_t bandCells, char separator, const TRowTextWriter::TSink& sink)
        : MbrRowAt(rowAt),
          MbrLngCells(cells),
          MbrLngColumns(columns),
          MbrLngBandCells(bandCells),
          MbrSeparator(separator),
          MbrSink(sink),
          // A cell's text and its separator, and at most one line end a cell.
          MbrPtrText(
              new char[static_cast<std::size_t>(bandCells) * (TNumberWriter::kExactCellRoom + 1)]) {
    }

    void Band(std::int64_t band, TBandOrder& order) override {
        MbrBoolHanded = false;
        const std::int64_t first = band * MbrLngBandCells;
        const std::int64_t last = std::min(first + MbrLngBandCells, MbrLngCells);
        std::int64_t y = first / MbrLngColumns;
        std::int64_t x = first % MbrLngColumns;
        char* end = MbrPtrText.get();
        for (std::int64_t cell = first; cell < last;) {
            const std::int64_t count = std::min(MbrLngColumns - x, last - cell);
            end = TNumberWriter::FormatExactCells(end, MbrRowAt(y) + x,
                                                  static_cast<std::size_t>(count), MbrSeparator);
            cell += count;
            x += count;
            if (x == MbrLngColumns) {
                *end++ = '\n';
                x = 0;
                ++y;
            }
        }
        order.Turn(band);
        MbrBoolHanded = true;
        MbrSink(MbrPtrText.get(), static_cast<std::size_t>(end - MbrPtrText.get()));
    }

    // A band is not made again once the sink has had some of it.
    bool Repeatable() const override { return !MbrBoolHanded; }

  private:
    const TRowTextWriter::TRowAt& MbrRowAt;
    std::int64_t MbrLngCells;
    std::int64_t MbrLngColumns;
    std::int64_t MbrLngBandCells;
    char MbrSeparator;
    const TRowTextWriter::TSink& MbrSink;
    std::unique_ptr<char[]> MbrPtrText;
    bool MbrBoolHanded = false;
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
    // A grid smaller than a band takes a buffer of its own size.
    const std::int64_t bandCells =
        std::min(options.MbrLngBandCells > 0 ? options.MbrLngBandCells : kBandCells, cells);
    const std::int64_t bands = (cells - 1) / bandCells + 1;
    const unsigned threads = options.MbrIntThreads > 0
                                 ? options.MbrIntThreads
                                 : std::min(TProcessors::Count(), kMostThreads);
    TBandScheduler::Run(bands, threads, [&]() -> std::unique_ptr<TBandScheduler::TWorker> {
        return std::make_unique<TTextWorker>(rowAt, cells, columns, bandCells, separator, sink);
    });
}

}  // namespace gridsnip::detail
