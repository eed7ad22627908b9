// TBodyWalk: passes over a body's tokens, and hands a row's tokens to a sink.
#pragma once

#include <cstdint>

#include "files/TInput.h"
#include "files/TTokenReader.h"
#include "files/TWindowSink.h"

namespace gridsnip::detail {

// A walk over the tokens of a body from a token reader, counting cells. A
// walk that checks (a stream) reports the format's messages for a missing or
// bad token; a walk over a file that phase 1 checked (`checked` given) takes
// such a token as a sign that the file changed meanwhile and throws its read
// message.
class TBodyWalk {
  public:
    TBodyWalk(TTokenReader& reader, const TInput* checked, std::int64_t cell, std::int32_t columns)
        : MbrReader(reader), MbrPtrTrusted(checked), MbrLngCell(cell), MbrColumns(columns) {}

    // Passes over `count` tokens, each checked by the full rule unless phase 1
    // checked them. Skip and Row leave the reader just after the last token
    // they took, or just before a bad one.
    void Skip(std::int64_t count);
    // Hands the next `count` tokens to `sink`, then ends its row.
    void Row(std::int64_t count, TWindowSink& sink);

    // The cell of the next token.
    std::int64_t Cell() const { return MbrLngCell; }

  private:
    [[noreturn]] void Missing() const;
    // The reader is left before the bad token [first, last), which lies in its
    // buffer.
    [[noreturn]] void Bad(const char* first, const char* last);

    TTokenReader& MbrReader;
    // The file whose tokens phase 1 checked, so this walk trusts them; null
    // for a walk that checks every token itself (a stream).
    const TInput* MbrPtrTrusted;
    std::int64_t MbrLngCell;
    std::int32_t MbrColumns;
};

}  // namespace gridsnip::detail
