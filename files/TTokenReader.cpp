// TTokenReader: the body's tokens from a run of bytes that arrive in blocks.
#include "files/TTokenReader.h"

#include <algorithm>
#include <cstring>

#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

TTokenReader::TTokenReader(TFill fill, std::size_t block)
    : MbrFill(std::move(fill)), MbrPtrBuffer(new char[block]), MbrSizeCapacity(block) {}

std::size_t TTokenReader::TRange::Read(char* buffer, std::size_t size) {
    const auto want = static_cast<std::size_t>(
        std::min<std::uint64_t>({static_cast<std::uint64_t>(size),
                                 static_cast<std::uint64_t>(MbrSizeMost), MbrTo - MbrAt}));
    if (want == 0) {
        return 0;
    }
    const std::size_t n = MbrPtrInput->ReadAt(buffer, want, MbrAt);
    if (n == 0) {
        MbrPtrInput->FailRead();  // shorter than it was at the start
    }
    MbrAt += n;
    // The file is found unchanged every block read, so that a file
    // rewritten while it is read stops the read early, not only at its end.
    MbrUnchecked += n;
    if (MbrUnchecked >= TInput::kBlock) {
        MbrPtrInput->CheckUnchanged();
        MbrUnchecked = 0;
    }
    return n;
}

TTokenReader::TFill TTokenReader::Range(const TInput& input, std::uint64_t from, std::uint64_t to,
                                        std::size_t most) {
    return [range = TRange{&input, from, to, most, 0}](char* buffer,
                                                       std::size_t size) mutable -> std::size_t {
        return range.Read(buffer, size);
    };
}

void TTokenReader::RestartAt(const TInput& input, std::uint64_t from, std::uint64_t to,
                             std::size_t most) {
    Restart(nullptr);
    MbrRange = TRange{&input, from, to, most, 0};
}

void TTokenReader::Grow(std::size_t capacity) {
    std::unique_ptr<char[]> bigger(new char[capacity]);
    std::memcpy(bigger.get(), MbrPtrBuffer.get(), MbrSizeEnd);
    MbrPtrBuffer = std::move(bigger);
    MbrSizeCapacity = capacity;
}

void TTokenReader::Restart(TFill fill) {
    MbrFill = std::move(fill);
    MbrSizeCursor = MbrSizeEnd = 0;
    MbrBase = 0;
    MbrSearched = 0;
    MbrBoolEnded = false;
    MbrSizeRefusedEnd = 0;
}

bool TTokenReader::Refill() {
    MbrSizeRefusedEnd = 0;
    if (MbrBoolEnded) {
        return false;
    }
    if (MbrSizeCursor > 0) {
        const std::size_t kept = MbrSizeEnd - MbrSizeCursor;
        std::memmove(MbrPtrBuffer.get(), MbrPtrBuffer.get() + MbrSizeCursor, kept);
        MbrBase += MbrSizeCursor;
        MbrSizeCursor = 0;
        MbrSizeEnd = kept;
    }
    if (MbrSizeEnd == MbrSizeCapacity) {
        Grow(MbrSizeCapacity * 2);  // one token fills the buffer
    }
    char* to = MbrPtrBuffer.get() + MbrSizeEnd;
    const std::size_t room = MbrSizeCapacity - MbrSizeEnd;
    const std::size_t n = MbrFill ? MbrFill(to, room) : MbrRange.Read(to, room);
    if (n == 0) {
        MbrBoolEnded = true;
        return false;
    }
    MbrSizeEnd += n;
    return true;
}

bool TTokenReader::Whole(const char*& first, const char*& safe) {
    for (;;) {
        const char* data = MbrPtrBuffer.get();
        // Tokens that start before the last white space end before it; at the
        // end of the input every token ends at the end. The search goes back
        // only to where the last one stopped: the bytes before that hold no
        // white space, so a long token costs one look at each of its bytes
        // however many blocks it arrives in.
        std::size_t end = MbrSizeEnd;
        if (!MbrBoolEnded) {
            std::size_t floor = MbrSizeCursor;
            if (MbrSearched > MbrBase + floor) {
                floor = static_cast<std::size_t>(MbrSearched - MbrBase);
            }
            end = static_cast<std::size_t>(TTextKernels::AfterLastSpace(data + floor, data + end) -
                                           data);
            if (end == floor) {
                MbrSearched = MbrBase + MbrSizeEnd;
                end = MbrSizeCursor;  // [cursor, end) holds no white space
            }
        }
        if (end > MbrSizeCursor) {
            first = data + MbrSizeCursor;
            safe = data + end;
            return true;
        }
        if (!Refill() && MbrSizeCursor == MbrSizeEnd) {
            return false;
        }
    }
}

std::int64_t TTokenReader::SkipPlain(std::int64_t count) {
    const std::int64_t wanted = count;
    const char* first;
    const char* safe;
    while (count > 0 && Whole(first, safe)) {
        const char* stop = TTextKernels::SkipPlain(first, safe, count);
        Consume(stop);
        if (stop != safe) {
            break;  // done, or a token that is not a plain number
        }
    }
    return wanted - count;
}

bool TTokenReader::Next(const char*& first, const char*& last) {
    for (;;) {
        const char* data = MbrPtrBuffer.get();
        MbrSizeCursor = static_cast<std::size_t>(
            TTextKernels::SkipSpace(data + MbrSizeCursor, data + MbrSizeEnd) - data);
        if (MbrSizeCursor != MbrSizeEnd) {
            break;
        }
        if (!Refill()) {
            return false;
        }
    }
    std::size_t end = MbrSizeCursor;
    for (;;) {
        const char* data = MbrPtrBuffer.get();
        end =
            static_cast<std::size_t>(TTextKernels::FindSpace(data + end, data + MbrSizeEnd) - data);
        if (end != MbrSizeEnd || MbrBoolEnded) {
            break;
        }
        // The token goes on past the buffer: keep it and read more.
        const std::size_t start = MbrSizeCursor;
        const bool more = Refill();
        end -= start;
        if (!more) {
            break;
        }
    }
    first = MbrPtrBuffer.get() + MbrSizeCursor;
    last = MbrPtrBuffer.get() + end;
    MbrSizeCursor = end;
    return true;
}

}  // namespace gridsnip::detail
