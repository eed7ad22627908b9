// TBodyCheck: a grid file's body checked on every processor, with notes on where rows lie.
#pragma once

#include <cstdint>
#include <vector>

#include "files/TARCGISScanner.h"
#include "files/TInput.h"

namespace gridsnip::detail {

// Phase 1 of reading a positional input (a regular file). The body is split at
// white space across the threads, each of which checks its tokens (the
// scanner's rule: a number as a whole word) and notes, every few KiB, where a
// token starts and how many came before it. The notes let a second pass start
// near any cell without reading what comes before it.
class TBodyCheck {
  public:
    // A place in the body: a byte offset between tokens, and the number of
    // tokens (cells, row-major from 0) before it.
    struct TNote {
        std::uint64_t MbrOffset;
        std::int64_t MbrLngCell;
    };

    // Checks every token of the body (from offset `body` of `input`) up to
    // the last value the header expects, on `threads` threads (0: one per
    // processor this process may use, each given at least 4 MiB; at most 16),
    // with a note every `spacing` bytes (0: Spacing(length, 65536)). Returns
    // the notes in file order, the body's start first. Throws what a
    // sequential reader meets first: the first bad value in file order, else
    // the end-of-file message; the input's read message for a read error.
    // The threads are TBandScheduler's: each thread's buffer (and room for
    // its notes) is had before it starts, a thread that cannot be had leaves
    // its share to the others, and only when the calling thread cannot have
    // its buffer is std::bad_alloc thrown. Every thread is joined before it
    // returns. Memory: 1 MiB a thread, and the notes.
    static std::vector<TNote> Check(const TInput& input, std::uint64_t body,
                                    const TARCGISScanner::THeader& header, unsigned threads,
                                    std::uint64_t spacing);

    // The spacing of notes on a body of `length` bytes: at least `least`
    // bytes (16 KiB unless given), and at most `most` notes.
    static std::uint64_t Spacing(std::uint64_t length, std::uint64_t most,
                                 std::uint64_t least = std::uint64_t{16} << 10);

    // The threads Check would use for a body of `length` bytes.
    static unsigned Threads(unsigned threads, std::uint64_t length);

    // The first white space in [from, limit) of `input` (positional), or
    // `limit` where there is none, read into `buffer` (`size` bytes) in
    // pieces from 256 bytes, each twice the one before: a token rarely runs
    // far, and a long one is still read in large pieces. Throws the input's
    // read message for an input found shorter than `limit`.
    static std::uint64_t SpaceFrom(const TInput& input, std::uint64_t from, std::uint64_t limit,
                                   char* buffer, std::size_t size);
};

}  // namespace gridsnip::detail
