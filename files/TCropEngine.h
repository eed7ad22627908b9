// TCropEngine: cuts the window out of a grid's text and writes it, in bounded memory.
#pragma once

#include <cstddef>

#include "files/TARCGISReader.h"
#include "files/TInput.h"
#include "files/TOutput.h"

namespace gridsnip::detail {

// The crop of LoadARCGISFile + TMapTools::Extract + the writer, with the same
// cells, header geometry and messages, without building the grid: the
// library's reader (TARCGISReader) finds the window, and this engine is its
// text sink, so values are handled as text and only the window's text is
// ever written. Errors come in the reader's order, then the output's own
// messages; nothing reaches the output before the input has been checked to
// its last expected value (a file read again in the second pass can still
// fail after part of the window went out; a named output is then kept).
//
// Every number is written by the exact rule (TNumberText::FormatExact); a
// value whose text already is what the rule writes is copied (TTokenText).
// Phase 2 of a positional input runs on as many threads as phase 1: bands of
// window rows, each thread writing its bands into a block of its own, handed
// to the output in window order (TWindowLane).
//
// Memory: from a positional input, 1 MiB per thread in phase 1, and in phase 2
// 2 MiB per thread (a row reader and a text block) besides the output block;
// at most 1 MiB of notes; whatever the grid and window (at most 16 threads);
// from a stream, 1 MiB of reader and the window's text besides. One exception: a single token is
// held whole to be judged as one word, so a token of n bytes takes about 2 n bytes while it is read
// (3 n for a moment while the buffer grows); its work stays linear in n.
namespace TCropEngine {

using TOptions = TARCGISReader::TOptions;

// Crops between the corners (x1, y1) and (x2, y2), in any order, and writes
// the window to `output`, then finishes it. Throws TGridError with the
// messages above; std::bad_alloc when memory runs out.
void Crop(TInput& input, TOutput& output, double x1, double y1, double x2, double y2,
          const TOptions& options);

}  // namespace TCropEngine

}  // namespace gridsnip::detail
