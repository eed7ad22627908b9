// TTokenReader: the body's tokens from a run of bytes that arrive in blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "files/TInput.h"

namespace gridsnip::detail {

// Reads through a bounded buffer: `fill` hands over the next bytes (0 at the
// end), and what is left of a block is moved to the front before the next one
// is read. A token longer than the buffer grows the buffer to hold it whole,
// since a number is judged as a whole word: a token of n bytes takes up to
// 2 n bytes of buffer (it doubles), 3 n for a moment while it grows. Each byte
// is looked at a bounded number of times, however the bytes arrive.
class TTokenReader {
  public:
    using TFill = std::function<std::size_t(char* to, std::size_t size)>;

    TTokenReader(TFill fill, std::size_t block);

    // The bytes [from, to) of a positional input, at most `most` at a time; a
    // read that finds the input shorter than `to` throws its read message.
    static TFill Range(const TInput& input, std::uint64_t from, std::uint64_t to, std::size_t most);

    // Starts over on other bytes, keeping the buffer.
    void Restart(TFill fill);
    // Starts over on the bytes [from, to) of a positional input, as Range
    // reads them, keeping the buffer; allocates nothing (a thread of phase 2
    // restarts so at every band).
    void RestartAt(const TInput& input, std::uint64_t from, std::uint64_t to, std::size_t most);

    // Skips white space and at most `count` tokens that are plain numbers
    // (TTextKernels::SkipPlain); returns how many it skipped. It stops early at a
    // token that is not a plain number, or at the end of the input.
    std::int64_t SkipPlain(std::int64_t count);

    // The unread bytes [first, safe) in which every token is whole (it ends
    // at white space before `safe`, or at `safe` at the end of the input);
    // reads more when there are none. False at the end of the input. Consume
    // then says how far they were used.
    bool Whole(const char*& first, const char*& safe);
    void Consume(const char* to) {
        MbrSizeCursor = static_cast<std::size_t>(to - MbrPtrBuffer.get());
    }

    // The next token as [first, last), valid until the next call; false at the
    // end of the input.
    bool Next(const char*& first, const char*& last);

    // Puts the cursor back before the refused token [first, last), which lies
    // in the buffer, and remembers where it ends.
    void Refuse(const char* first, const char* last) {
        Consume(first);
        MbrSizeRefusedEnd = static_cast<std::size_t>(last - MbrPtrBuffer.get());
    }

    // How many bytes were read but not yet used; and how many of them lie
    // after the refused token (all of them when none was refused).
    std::size_t Unread() const { return MbrSizeEnd - MbrSizeCursor; }
    std::size_t UnreadAfterRefused() const {
        return Refused() ? MbrSizeEnd - MbrSizeRefusedEnd : Unread();
    }

    // Offset of the cursor from the first byte the reader was given.
    std::uint64_t Offset() const { return MbrBase + MbrSizeCursor; }

  private:
    // The bytes of a positional input that Range and RestartAt read.
    struct TRange {
        const TInput* MbrPtrInput = nullptr;
        std::uint64_t MbrAt = 0, MbrTo = 0;
        std::size_t MbrSizeMost = 0;
        std::uint64_t MbrUnchecked = 0;
        std::size_t Read(char* buffer, std::size_t size);
    };

    // Keeps [cursor, end) and reads more behind it; false when nothing came.
    bool Refill();
    void Grow(std::size_t capacity);

    TFill MbrFill;
    TRange MbrRange;  // read when MbrFill is empty
    // Not zeroed: only what was read is ever looked at.
    std::unique_ptr<char[]> MbrPtrBuffer;
    std::size_t MbrSizeCapacity;
    std::size_t MbrSizeCursor = 0;
    std::size_t MbrSizeEnd = 0;
    std::uint64_t MbrBase = 0;  // offset of the buffer's first byte
    // Offset up to which Whole found no white space after the cursor.
    std::uint64_t MbrSearched = 0;
    bool MbrBoolEnded = false;
    // The end of a refused token; none when it is not past the cursor.
    std::size_t MbrSizeRefusedEnd = 0;
    bool Refused() const { return MbrSizeRefusedEnd > MbrSizeCursor; }
};

}  // namespace gridsnip::detail
