// TGridFile: a grid file opened once, its body checked, and any window of it read at its cost.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "files/TARCGISScanner.h"
#include "files/TBodyCheck.h"
#include "files/TGridWindow.h"
#include "files/TInput.h"
#include "files/TInputStreamBuf.h"
#include "files/TReadOptions.h"
#include "files/TWindowSink.h"

namespace gridsnip::detail {

class TTokenReader;

// The one read pipeline of a positional input (a regular file): the header,
// then phase 1 (TBodyCheck) checks the whole body on every processor and
// leaves notes on where tokens lie; then any number of reads of a window
// (phase 2), each found from the nearest note, on every processor, into a
// sink. A whole load is the window of every cell. The input must stay the
// file that was checked: it is compared (TInput::CheckUnchanged) before and
// after every read, and after every MiB read.
class TGridFile {
  public:
    using THeader = TARCGISScanner::THeader;
    using TNote = TBodyCheck::TNote;

    // The notes an opened file keeps at most (8 MiB of them): on a body of
    // n bytes one every max(kLeastSpacing, n / kMostNotes) bytes. Closer
    // notes make every later read skip less text before its first cell in a
    // row (a tile of a wide grid skips half a spacing a row on average).
    static constexpr std::uint64_t kMostNotes = (std::uint64_t{8} << 20) / sizeof(TNote);
    static constexpr std::uint64_t kLeastSpacing = std::uint64_t{4} << 10;

    // The header of an input, read by the format's scanner through `buffer`
    // (a read error passes on as it was thrown).
    static THeader ReadHeader(TInputStreamBuf& buffer);

    // Checks the body of `input` (positional), which starts at offset `body`
    // after `header`, keeping at most `mostNotes` notes, `leastSpacing` bytes
    // apart or more (unless the options space them); throws TBodyCheck's
    // messages in its order. The input is the caller's and must outlive this
    // object.
    TGridFile(TInput& input, const THeader& header, std::uint64_t body, const TReadOptions& options,
              std::uint64_t mostNotes, std::uint64_t leastSpacing);
    // What an earlier check found (TGridFile::Notes), taken as it is: the
    // caller has found `input` to be the file checked then, unchanged.
    TGridFile(TInput& input, const THeader& header, std::uint64_t body, std::vector<TNote> notes);

    const THeader& Header() const { return MbrHeader; }
    std::uint64_t Body() const { return MbrBody; }
    const std::vector<TNote>& Notes() const { return MbrVecNotes; }
    TInput& Input() const { return MbrInput; }

    // Hands the rows of `window` (inside the grid) to `sink`: Begin (the
    // input already checked whole), the rows, Finish. On several threads
    // when the sink gives lanes (TWindowSink::Lane) and the window has
    // bands enough; else on the calling thread. Throws the input's read
    // message for a file found changed (before the first row, while read,
    // after the last), what the sink throws, and std::bad_alloc only where
    // one thread alone cannot have its buffers. Costs the window's text plus
    // at most one note spacing a row. May be called from several threads at
    // once (each with its own sink).
    void Read(const TGridWindow& window, TWindowSink& sink, const TReadOptions& options) const;

  private:
    // `reader`: the calling thread's, had before the sink's Begin where it
    // could be (else empty).
    void ReadFrom(TInput& input, const TGridWindow& window, TWindowSink& sink, unsigned threads,
                  std::optional<TTokenReader>& reader) const;

    TInput& MbrInput;
    THeader MbrHeader;
    std::uint64_t MbrBody;
    std::vector<TNote> MbrVecNotes;
};

}  // namespace gridsnip::detail
