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
    static void Bump(std::streambuf* buf, std::size_t n) {
        constexpr std::size_t kLargest = std::numeric_limits<int>::max();
        for (; n > kLargest; n -= kLargest) {
            (buf->*(&TGetArea::gbump))(static_cast<int>(kLargest));
        }
        (buf->*(&TGetArea::gbump))(static_cast<int>(n));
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
    MbrSizeLent = 0;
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

void TStreamFill::Return(std::size_t unread) {
    Take(unread <= MbrSizeLent ? MbrSizeLent - unread : MbrSizeLent);
    MbrSizeLent = 0;
}

}  // namespace gridsnip::detail
