// TStreamFill: a token reader's bytes from a stream buffer, lent until they are used.
#include "files/TStreamFill.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace gridsnip::detail {

namespace {

// Reaches the get area of any stream buffer. Naming the protected members
// through a derived class yields pointers to members of std::streambuf itself,
// which may be applied to any buffer object.
struct TGetArea : std::streambuf {
    static char* Next(std::streambuf* buf) { return (buf->*(&TGetArea::gptr))(); }
    static char* End(std::streambuf* buf) { return (buf->*(&TGetArea::egptr))(); }
    // gbump takes an int: a larger step is taken in pieces.
    static void Bump(std::streambuf* buf, std::size_t n, int sign = 1) {
        constexpr std::size_t kLargest = std::numeric_limits<int>::max();
        for (; n > kLargest; n -= kLargest) {
            (buf->*(&TGetArea::gbump))(sign * static_cast<int>(kLargest));
        }
        (buf->*(&TGetArea::gbump))(sign * static_cast<int>(n));
    }
};

}  // namespace

TStreamFill::TStreamFill(std::istream& in) : MbrIn(in), MbrBuf(in.rdbuf()) {}

void TStreamFill::Take(std::size_t count) {
    if (count == 0) {
        return;
    }
    if (MbrBoolPeeked) {
        MbrBuf->sbumpc();
    } else {
        TGetArea::Bump(MbrBuf, count);
    }
}

std::size_t TStreamFill::Fill(char* to, std::size_t size) {
    Take(MbrSizeLent);
    MbrSizeTaken = MbrBoolPeeked ? 0 : MbrSizeTaken + MbrSizeLent;
    MbrSizeLent = 0;
    // sgetc refills the get area only once it is used up; what was taken
    // before then is no longer in it.
    if (MbrBuf != nullptr && TGetArea::Next(MbrBuf) == TGetArea::End(MbrBuf)) {
        MbrSizeTaken = 0;
    }
    const int c = MbrBuf == nullptr ? std::char_traits<char>::eof() : MbrBuf->sgetc();
    if (c == std::char_traits<char>::eof()) {
        MbrIn.setstate(std::ios_base::eofbit);
        return 0;
    }
    const char* next = TGetArea::Next(MbrBuf);
    const char* end = TGetArea::End(MbrBuf);
    MbrBoolPeeked = next == end;
    if (MbrBoolPeeked) {
        // A buffer without a get area: one character at a time.
        *to = static_cast<char>(c);
        MbrSizeLent = 1;
        return 1;
    }
    MbrSizeLent = std::min(size, static_cast<std::size_t>(end - next));
    std::memcpy(to, next, MbrSizeLent);
    return MbrSizeLent;
}

void TStreamFill::Return(std::size_t unread, std::size_t fallback) {
    const std::size_t held = MbrSizeLent + MbrSizeTaken;  // what the get area still holds
    const std::size_t back = unread <= held ? unread : fallback <= held ? fallback : 0;
    if (back <= MbrSizeLent) {
        Take(MbrSizeLent - back);
    } else {
        TGetArea::Bump(MbrBuf, back - MbrSizeLent, -1);
    }
    MbrSizeLent = 0;
    MbrSizeTaken = 0;
}

}  // namespace gridsnip::detail
