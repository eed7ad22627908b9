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
// used, as character-wise extraction would leave it. Bytes can be given back
// as long as the buffer's get area still holds them: those lent since its
// last refill. That is always so after a token read whole (the reader reads
// on only while what it holds past its cursor is one token), and so for a bad
// token the reader stopped before unless the buffer refilled within it.
class TStreamFill {
  public:
    explicit TStreamFill(std::istream& in);

    // Up to `size` bytes into `to`; 0 at the end of the stream, which then
    // gets its end-of-file state. A read error of the buffer passes on as it
    // was thrown.
    std::size_t Fill(char* to, std::size_t size);

    // Takes what was lent but the last `unread` bytes; when the get area no
    // longer holds that many, it gives back the last `fallback` bytes instead
    // (fallback <= unread), or else takes everything lent. Nothing is lent
    // afterwards.
    void Return(std::size_t unread, std::size_t fallback);

  private:
    // Takes `count` bytes of the get area (or the peeked character).
    void Take(std::size_t count);

    std::istream& MbrIn;
    std::streambuf* MbrBuf;
    std::size_t MbrSizeLent = 0;
    // Bytes lent and taken since the get area was last refilled: they still
    // lie in it, just before its current position.
    std::size_t MbrSizeTaken = 0;
    bool MbrBoolPeeked = false;  // what was lent is one peeked character
};

}  // namespace gridsnip::detail
