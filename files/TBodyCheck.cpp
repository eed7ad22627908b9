// TBodyCheck: a grid file's body checked on every processor, with notes on where rows lie.
#include "files/TBodyCheck.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <thread>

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
// Tokens skipped between looks at the notes.
constexpr std::int64_t kStride = 1 << 12;
// At most this many notes, whatever the grid (1 MiB).
constexpr std::uint64_t kMostNotes = std::uint64_t{1} << 16;

// What one thread found in its part of the body.
struct TChunk {
    std::uint64_t MbrSizeFrom = 0, MbrSizeTo = 0;
    std::int64_t MbrLngTokens = 0;  // all tokens, or those before the bad one
    bool MbrBoolBad = false;
    std::string MbrStrBad;           // the bad token, at most 32 bytes of it
    std::vector<TNote> MbrVecNotes;  // cells counted from the chunk's start
    std::exception_ptr MbrError;
    bool MbrBoolUnchecked = false;  // a worker's buffers could not be had
};

// The first white space at or after `offset`, or the end of the input.
std::uint64_t SpaceFrom(const TInput& input, std::uint64_t offset) {
    std::vector<char> block(1 << 16);
    const std::uint64_t size = input.Size();
    while (offset < size) {
        const std::size_t n = input.ReadAt(
            block.data(),
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - offset)), offset);
        if (n == 0) {
            input.FailRead();  // shorter than it was a moment ago
        }
        const char* space = TTextKernels::FindSpace(block.data(), block.data() + n);
        if (space != block.data() + n) {
            return offset + static_cast<std::uint64_t>(space - block.data());
        }
        offset += n;
    }
    return size;
}

// One chunk: counts and checks its tokens up to the first bad one, with a
// note every `spacing` bytes. With `retry` a chunk whose buffers cannot be
// had is left unchecked, to be checked again later; without, the lack of
// memory is thrown.
void CheckChunk(const TInput& input, TChunk& chunk, std::uint64_t spacing, bool retry) {
    try {
        TTokenReader reader(
            TTokenReader::Range(input, chunk.MbrSizeFrom, chunk.MbrSizeTo, TInput::kBlock),
            TInput::kBlock);
        std::uint64_t noted = 0;
        for (;;) {
            const std::int64_t skipped = reader.SkipPlain(kStride);
            chunk.MbrLngTokens += skipped;
            if (reader.Offset() - noted >= spacing) {
                noted = reader.Offset();
                chunk.MbrVecNotes.push_back({chunk.MbrSizeFrom + noted, chunk.MbrLngTokens});
            }
            if (skipped == kStride) {
                continue;
            }
            const char* first;
            const char* last;
            if (!reader.Next(first, last)) {
                break;
            }
            double ignored;
            if (!TNumberText::ParseDouble(first, last, ignored)) {
                chunk.MbrBoolBad = true;
                chunk.MbrStrBad.assign(first, std::min<std::ptrdiff_t>(last - first, 32));
                break;
            }
            ++chunk.MbrLngTokens;
        }
    } catch (const std::bad_alloc&) {
        if (!retry) {
            throw;
        }
        TChunk unchecked;
        unchecked.MbrSizeFrom = chunk.MbrSizeFrom;
        unchecked.MbrSizeTo = chunk.MbrSizeTo;
        unchecked.MbrBoolUnchecked = true;
        chunk = std::move(unchecked);
    } catch (...) {
        chunk.MbrError = std::current_exception();
    }
}

}  // namespace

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
    std::uint64_t from = body;
    for (std::uint64_t k = 0; k < parts; ++k) {
        chunks[k].MbrSizeFrom = from;
        from = k + 1 == parts ? size
                              : std::max(from, SpaceFrom(input, body + length / parts * (k + 1)));
        chunks[k].MbrSizeTo = from;
    }
    if (spacing == 0) {
        spacing = std::max<std::uint64_t>(16 << 10, length / kMostNotes);
    }
    {
        std::vector<std::jthread> workers;
        std::uint64_t started = 1;
        try {
            workers.reserve(parts - 1);
            for (; started < parts; ++started) {
                workers.emplace_back(
                    [&, started] { CheckChunk(input, chunks[started], spacing, true); });
            }
        } catch (const std::system_error&) {
            // No more threads to be had: the rest is checked here.
        } catch (const std::bad_alloc&) {
        }
        // This thread too leaves a chunk unchecked when memory is short while
        // the workers run: they may have it back when they are done.
        CheckChunk(input, chunks[0], spacing, true);
        for (std::uint64_t k = started; k < parts; ++k) {
            CheckChunk(input, chunks[k], spacing, true);
        }
    }
    // What could not be checked for want of memory is checked here, one chunk
    // at a time, once every worker is done: only when one thread's buffers
    // cannot be had is memory short.
    for (TChunk& chunk : chunks) {
        if (chunk.MbrBoolUnchecked) {
            chunk.MbrBoolUnchecked = false;
            CheckChunk(input, chunk, spacing, false);
        }
    }
    // The error a reader meets first: chunk by chunk in file order.
    const std::int64_t cells = std::int64_t{header.MbrLngColumns} * header.MbrLngRows;
    std::int64_t before = 0;
    std::vector<TNote> notes{{body, 0}};
    for (TChunk& chunk : chunks) {
        if (chunk.MbrError) {
            std::rethrow_exception(chunk.MbrError);
        }
        if (chunk.MbrBoolBad && before + chunk.MbrLngTokens < cells) {
            const std::string& bad = chunk.MbrStrBad;
            TARCGISScanner::ValueError(bad.data(), bad.data() + bad.size(),
                                       before + chunk.MbrLngTokens, header.MbrLngColumns);
        }
        for (const TNote& note : chunk.MbrVecNotes) {
            notes.push_back({note.MbrSizeOffset, before + note.MbrLngCell});
        }
        before += chunk.MbrLngTokens;
        if (chunk.MbrBoolBad || before >= cells) {
            return notes;
        }
    }
    TARCGISScanner::EndOfFile();
}

}  // namespace gridsnip::detail
