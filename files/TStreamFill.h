// TStreamFill: a token reader's bytes from a stream buffer, lent until they are used.
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>

namespace gridsnip::detail {

// Feeds a TTokenReader from any stream buffer without reading past what the
// reader uses: each Fill copies out what the buffer's get area holds (one
// peeked character from a buffer without a get area), but takes those bytes
// from the buffer only at the next Fill. At the end, Return gives the
// reader's unread bytes back, so the stream stands just after the last byte
// used, as character-wise extraction would leave it. That holds whenever the
// unread bytes lie within the last bytes lent, which is so whenever the
// reader stopped after a token it read whole; otherwise the stream stands
// after everything lent.
class TStreamFill {
  public:
    explicit TStreamFill(std::istream& in);

    // Up to `size` bytes into `to`; 0 at the end of the stream, which then
    // gets its end-of-file state. A read error of the buffer passes on as it
    // was thrown.
    std::size_t Fill(char* to, std::size_t size);

    // Takes what was lent but the last `unread` bytes (all of it when more
    // are unread than were lent last); nothing is lent afterwards.
    void Return(std::size_t unread);

  private:
    // Takes `count` bytes of the get area (or the peeked character).
    void Take(std::size_t count);

    std::istream& MbrIn;
    std::streambuf* MbrBuf;
    std::size_t MbrSizeLent = 0;
    bool MbrBoolPeeked = false;  // what was lent is one peeked character
};

}  // namespace gridsnip::detail
