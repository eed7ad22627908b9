// TBodyCheck: a grid file's body checked on every processor, with notes on where rows lie.
#include "files/TBodyCheck.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include "files/TBandScheduler.h"
#include "files/TProcessors.h"
#include "files/TTokenReader.h"
#include "numbers/TNumberText.h"
#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

namespace {

using TNote = TBodyCheck::TNote;

// No thread is given less than this much of the body.
constexpr std::uint64_t kLeastChunk = std::uint64_t{4} << 20;
// Threads at most: with 1 MiB each, their buffers stay within 16 MiB.
constexpr unsigned kMostThreads = 16;
// Tokens skipped between looks at the notes: at most this many, and about a
// sixteenth of the note spacing in bytes (a token and its blank take two
// bytes or more), so that notes lie about as far apart as asked.
constexpr std::int64_t kStride = 1 << 12;
constexpr std::int64_t kLeastStride = 16;
// At most this many notes by default, whatever the grid (1 MiB).
constexpr std::uint64_t kMostNotes = std::uint64_t{1} << 16;

// What one thread found in its part of the body.
struct TChunk {
    std::uint64_t MbrFrom = 0, MbrTo = 0;
    std::int64_t MbrLngTokens = 0;  // all tokens, or those before the bad one
    bool MbrBoolBad = false;
    char MbrStrBad[TARCGISScanner::kShownToken];  // the bad token, as much as its message shows
    std::size_t MbrSizeBad = 0;
    std::vector<TNote> MbrVecNotes;  // cells counted from the chunk's start; room had beforehand
    // A failure of the machine (a read), judged in file order with the rest.
    std::exception_ptr MbrError;
};

// One thread of the check: its reader, had before the thread starts.
class TCheckWorker : public TBandScheduler::TWorker {
  public:
    TCheckWorker(const TInput& input, std::vector<TChunk>& chunks, std::uint64_t spacing)
        : MbrInput(input),
          MbrChunks(chunks),
          MbrSpacing(spacing),
          MbrLngStride(std::clamp<std::int64_t>(static_cast<std::int64_t>(spacing / 16),
                                                kLeastStride, kStride)),
          MbrReader(nullptr, TInput::kBlock) {}

    // Counts and checks the chunk's tokens up to the first bad one, with a
    // note every `spacing` bytes.
    // A lack of memory is the band's failure (TBandScheduler runs it again
    // alone); any other is the chunk's, judged in file order.
    void Band(std::int64_t band, TBandOrder&) override {
        TChunk& chunk = MbrChunks[static_cast<std::size_t>(band)];
        chunk.MbrLngTokens = 0;
        chunk.MbrBoolBad = false;
        chunk.MbrVecNotes.clear();
        chunk.MbrError = nullptr;
        try {
            Check(chunk);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            chunk.MbrError = std::current_exception();
        }
    }

  private:
    void Check(TChunk& chunk) {
        MbrReader.RestartAt(MbrInput, chunk.MbrFrom, chunk.MbrTo, TInput::kBlock);
        std::uint64_t noted = 0;
        for (;;) {
            const std::int64_t skipped = MbrReader.SkipPlain(MbrLngStride);
            chunk.MbrLngTokens += skipped;
            if (MbrReader.Offset() - noted >= MbrSpacing) {
                noted = MbrReader.Offset();
                // Within the room had beforehand: no allocation here.
                chunk.MbrVecNotes.push_back({chunk.MbrFrom + noted, chunk.MbrLngTokens});
            }
            if (skipped == MbrLngStride) {
                continue;
            }
            const char* first;
            const char* last;
            if (!MbrReader.Next(first, last)) {
                break;
            }
            double ignored;
            if (!TNumberText::ParseDouble(first, last, ignored)) {
                chunk.MbrBoolBad = true;
                chunk.MbrSizeBad = std::min<std::size_t>(static_cast<std::size_t>(last - first),
                                                         sizeof chunk.MbrStrBad);
                std::copy(first, first + chunk.MbrSizeBad, chunk.MbrStrBad);
                break;
            }
            ++chunk.MbrLngTokens;
        }
    }

    const TInput& MbrInput;
    std::vector<TChunk>& MbrChunks;
    std::uint64_t MbrSpacing;
    std::int64_t MbrLngStride;
    TTokenReader MbrReader;
};

}  // namespace

std::uint64_t TBodyCheck::SpaceFrom(const TInput& input, std::uint64_t from, std::uint64_t limit,
                                    char* buffer, std::size_t size) {
    for (std::size_t piece = std::min<std::size_t>(256, size); from < limit;
         piece = std::min(2 * piece, size)) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece, limit - from));
        const std::size_t n = input.ReadAt(buffer, want, from);
        if (n == 0) {
            input.FailRead();  // shorter than it was a moment ago
        }
        const char* space = TTextKernels::FindSpace(buffer, buffer + n);
        if (space != buffer + n) {
            return from + static_cast<std::uint64_t>(space - buffer);
        }
        from += n;
    }
    return limit;
}

std::uint64_t TBodyCheck::Spacing(std::uint64_t length, std::uint64_t most, std::uint64_t least) {
    return std::max<std::uint64_t>(least, (length + most - 1) / most);
}

unsigned TBodyCheck::Threads(unsigned threads, std::uint64_t length) {
    const std::uint64_t wanted =
        threads > 0 ? threads : std::min<std::uint64_t>(TProcessors::Count(), length / kLeastChunk);
    return static_cast<unsigned>(std::clamp<std::uint64_t>(wanted, 1, kMostThreads));
}

std::vector<TNote> TBodyCheck::Check(const TInput& input, std::uint64_t body,
                                     const TARCGISScanner::THeader& header, unsigned threads,
                                     std::uint64_t spacing) {
    const std::uint64_t size = input.Size();
    const std::uint64_t length = size > body ? size - body : 0;
    const std::uint64_t parts = Threads(threads, length);
    std::vector<TChunk> chunks(parts);
    // Chunks meet at white space, so that no token is cut in two.
    std::vector<char> edge(std::size_t{1} << 16);
    std::uint64_t from = body;
    for (std::uint64_t k = 0; k < parts; ++k) {
        chunks[k].MbrFrom = from;
        from = k + 1 == parts ? size
                              : std::max(from, SpaceFrom(input, body + length / parts * (k + 1),
                                                         size, edge.data(), edge.size()));
        chunks[k].MbrTo = from;
    }
    if (spacing == 0) {
        spacing = Spacing(length, kMostNotes);
    }
    // Room for every note a chunk can take, had here: the threads allocate
    // nothing (a note every `spacing` bytes, and one more).
    for (TChunk& chunk : chunks) {
        chunk.MbrVecNotes.reserve(
            static_cast<std::size_t>((chunk.MbrTo - chunk.MbrFrom) / spacing + 2));
    }
    TBandScheduler::Run(static_cast<std::int64_t>(parts), static_cast<unsigned>(parts),
                        [&] { return std::make_unique<TCheckWorker>(input, chunks, spacing); });
    // The error a reader meets first: chunk by chunk in file order.
    const std::int64_t cells = std::int64_t{header.MbrLngColumns} * header.MbrLngRows;
    std::int64_t before = 0;
    std::vector<TNote> notes{{body, 0}};
    for (TChunk& chunk : chunks) {
        if (chunk.MbrError) {
            std::rethrow_exception(chunk.MbrError);
        }
        if (chunk.MbrBoolBad && before + chunk.MbrLngTokens < cells) {
            TARCGISScanner::ValueError(chunk.MbrStrBad, chunk.MbrStrBad + chunk.MbrSizeBad,
                                       before + chunk.MbrLngTokens, header.MbrLngColumns);
        }
        for (const TNote& note : chunk.MbrVecNotes) {
            notes.push_back({note.MbrOffset, before + note.MbrLngCell});
        }
        before += chunk.MbrLngTokens;
        if (chunk.MbrBoolBad || before >= cells) {
            return notes;
        }
    }
    TARCGISScanner::EndOfFile();
}

}  // namespace gridsnip::detail
