// TWholeLoad: a whole grid of a regular file checked and parsed in one pass, on every processor.
#pragma once

#include <cstdint>

#include "files/TARCGISScanner.h"
#include "files/TInput.h"
#include "files/TReadOptions.h"
#include "files/TWindowSink.h"

namespace gridsnip::detail {

// The body is cut into bands of at most 512 KiB of text, which the threads
// claim in order (TBandScheduler); each thread checks and parses its band's
// tokens into a block of its own, then, once the bands before it have counted
// theirs, places them in the sink's block (TCellPlacer). So the body is read
// once, where a read by notes (TBodyCheck, then TGridFile::Read) reads it
// twice. Values, messages and their order are the two-pass read's: the first
// bad value in file order before the last expected value, else the end of the
// file; values after the last expected one are never judged; the input's read
// message for a read error before the last expected value, or for a file found
// changed (before the body, every MiB, after it).
class TWholeLoad {
  public:
    // Reads the body of `input` (positional), which starts at offset `body`
    // after `header`, into `sink` (Begin with the whole grid, the values
    // placed, Finish), on the threads the options give (TBodyCheck::Threads).
    // Returns false, having read nothing of the body, where the two-pass read
    // must do it: the sink places no cells, the sink's block for the cells
    // the header claims would be more than four times the body's bytes (a
    // block of doubles: more cells than two bytes each; the block would be
    // had from a claim alone), or one thread's buffers or the sink's block
    // cannot be had (the sink's Begin then threw std::bad_alloc and keeps
    // nothing; it is begun again). Memory: besides the block, about 3 MiB a
    // thread (its reader, its band's values and 64 KiB to find a band's
    // start). Throws what the two-pass read throws, and what the sink
    // throws.
    static bool Read(TInput& input, const TARCGISScanner::THeader& header, std::uint64_t body,
                     TWindowSink& sink, const TReadOptions& options);
};

}  // namespace gridsnip::detail
