// TRowTextWriter: the exact text of a grid's rows, made in bands on every thread, handed on in
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace gridsnip::detail {

// The body of a grid file as the library's exact writers give it: every value
// by the exact rule (TNumberWriter::FormatExactCells) followed by the
// separator, each row ended by '\n', row 0 first. The cells, counted row by
// row, are cut into bands of a fixed number of cells (rows of any width cut
// alike, a row that is wider than a band spread over several); the bands'
// text is made on the threads of a TBandScheduler and handed to the sink one
// band at a time, in order, so the sink sees the bytes a one-thread writer
// writes, whatever the threads and the band size.
//
// Memory: kBuffersPerThread bands' text per thread, had before the thread
// starts: at most threads x kBuffersPerThread x (band cells x
// (kExactCellRoom + 1)) bytes (with the default band size, about 2.2 MiB a
// thread), never the whole text. A thread whose bands wait for their turn
// makes the next one in a free buffer, and waits only when all of its own are
// full. Threads or buffers that cannot be had leave their bands to the
// threads there are (TBandScheduler); when not even the calling thread's
// buffers can be had, std::bad_alloc passes on before the sink is called.
//
// Failures: the first in band order passes on (a sink's write message, as it
// was thrown), once every thread is joined; no byte after the failure reaches
// the sink.
class TRowTextWriter {
  public:
    // Cells in a band unless a test asks for another size.
    static constexpr std::int64_t kBandCells = std::int64_t{1} << 14;
    // Bands a thread may have made ahead of its turn.
    static constexpr std::size_t kBuffersPerThread = 4;
    // Threads at most, however many processors there are.
    static constexpr unsigned kMostThreads = 16;

    struct TOptions {
        // Threads: 0 for every processor this process may use (up to
        // kMostThreads), a count as it is (tests split tiny grids).
        unsigned MbrIntThreads = 0;
        // Cells a band (> 0), 0 for kBandCells.
        std::int64_t MbrLngBandCells = 0;
    };

    // Row y's `columns` values, for y in 0 .. rows - 1; called from any thread
    // (the rows are only read).
    using TRowAt = std::function<const double*(std::int64_t y)>;
    // Takes the next bytes of the text; called by one thread at a time, in
    // order. May throw: the write then stops.
    using TSink = std::function<void(const char* data, std::size_t size)>;

    // Writes the text of `rows` rows of `columns` values (both >= 0) to `sink`.
    // Rows without columns are empty lines.
    static void Write(const TRowAt& rowAt, std::int64_t rows, std::int64_t columns, char separator,
                      const TSink& sink, const TOptions& options);
    // The same by default: on every processor, in bands of kBandCells.
    static void Write(const TRowAt& rowAt, std::int64_t rows, std::int64_t columns, char separator,
                      const TSink& sink) {
        Write(rowAt, rows, columns, separator, sink, TOptions());
    }
};

}  // namespace gridsnip::detail
