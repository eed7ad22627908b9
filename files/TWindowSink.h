// TWindowSink: where the reader hands the window of a grid, row by row.
#pragma once

#include <cstdint>
#include <memory>

#include "files/TARCGISScanner.h"
#include "files/TGridWindow.h"

namespace gridsnip::detail {

class TCellPlacer;
class TWindowLane;

// The reader (TARCGISReader) finds the window's tokens; a sink makes of them
// what its caller needs: the command's text (copied through or rewritten by
// the exact rule), or the library's values. Calls come in this order: Header,
// then, once the window is known to lie inside the grid, Begin, then for each
// window row Take (as often as needed) and EndRow, then Finish once the input
// has been checked to its last expected value. Any call may throw; the
// reader then stops.
class TWindowSink {
  public:
    virtual ~TWindowSink() = default;

    // The header, read and checked by the format's rules; a sink may refuse
    // the grid here, before any value is read.
    virtual void Header(const TARCGISScanner::THeader& header) = 0;

    // The window. `held`: the input is a stream, so the window must be held
    // until Finish (the input may still turn out to be bad); otherwise the
    // input was checked whole and the window may go out as it comes.
    virtual void Begin(const TGridWindow& window, bool held) = 0;

    // Takes tokens from [first, safe), where every token is whole (it ends at
    // white space, or at `safe`) and white space may come first: at most
    // `count` of them, lowering `count`. Returns where it stopped. A token
    // that is not a number stops it with [bad, badEnd) set to the token;
    // otherwise `bad` is null.
    virtual const char* Take(const char* first, const char* safe, std::int64_t& count,
                             const char*& bad, const char*& badEnd) = 0;
    virtual void EndRow() = 0;

    // A lane for one thread of phase 2 (TWindowLane), asked for after Begin
    // on the reader's thread, once per thread, before the thread starts (the
    // lane's buffers are had then); every band of the lanes is handed on
    // before Finish. Null (the default): the sink takes its rows on one
    // thread, by Take and EndRow.
    virtual std::unique_ptr<TWindowLane> Lane();

    // Where a whole grid read in one pass (TWholeLoad) puts its values: once
    // Begin has had the whole grid's block, every cell is placed in it
    // through the placer, from any thread, and no Take or EndRow comes. Null
    // (the default): the sink takes its cells by rows only.
    virtual TCellPlacer* Placer();

    virtual void Finish() = 0;
};

}  // namespace gridsnip::detail
