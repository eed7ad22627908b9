// TBodyWalk: passes over a body's tokens, and hands a row's tokens to a sink.
#include "files/TBodyWalk.h"

#include "numbers/TNumberText.h"
#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

// A walk over a checked file treats a missing token as a sign that the file changed, so FailRead
// throws the input's read message. Only a stream walk reaches the format's end-of-file message.
void TBodyWalk::Missing() const {
    if (MbrPtrTrusted != nullptr) {
        MbrPtrTrusted->FailRead();
    }
    TARCGISScanner::EndOfFile();
}

// Refuse runs first so that the reader is left just before the bad token. The cell in the message
// is MbrLngCell, which already counts every token taken before it.
void TBodyWalk::Bad(const char* first, const char* last) {
    MbrReader.Refuse(first, last);
    if (MbrPtrTrusted != nullptr) {
        MbrPtrTrusted->FailRead();
    }
    TARCGISScanner::ValueError(first, last, MbrLngCell, MbrColumns);
}

// SkipPlain reports how many tokens it passed. Any token it stops at is taken one at a time
// through Next. For example, count 10 with 7 passed leaves 3; one token is taken by hand, and the
// loop goes on with 2.
void TBodyWalk::Skip(std::int64_t count) {
    while (count > 0) {
        const std::int64_t skipped = MbrReader.SkipPlain(count);
        count -= skipped;
        MbrLngCell += skipped;
        if (count == 0) {
            break;
        }
        const char* first;
        const char* last;
        if (!MbrReader.Next(first, last)) {
            Missing();
        }
        double ignored;
        // A trusted walk does not parse the token at all, because phase 1 already checked it.
        if (MbrPtrTrusted == nullptr && !TNumberText::ParseDouble(first, last, ignored)) {
            Bad(first, last);
        }
        --count;
        ++MbrLngCell;
    }
}

// Whole gives a span [p, safe) that ends on a token boundary. Consume(p) then tells the reader how
// far the sink got, so that the reader is never moved past the bytes actually taken.
void TBodyWalk::Row(std::int64_t count, TWindowSink& sink) {
    while (count > 0) {
        const char* p;
        const char* safe;
        if (!MbrReader.Whole(p, safe)) {
            Missing();
        }
        // Straight over the reader's bytes: the sink takes as many whole
        // tokens as it can at once.
        while (count > 0 && p != safe) {
            const std::int64_t before = count;
            const char* bad;
            const char* badEnd;
            p = sink.Take(p, safe, count, bad, badEnd);
            // The cell count grows by what the sink took even when it stopped at a bad token. For
            // example, with before 5, if 3 are taken and the 4th is bad, MbrLngCell rises by 3 and
            // names the bad cell.
            MbrLngCell += before - count;
            if (bad != nullptr) {
                Bad(bad, badEnd);
            }
            if (count > 0) {
                // Space is skipped only while tokens are still wanted, so the reader ends just
                // after the last token taken.
                p = TTextKernels::SkipSpace(p, safe);
            }
        }
        MbrReader.Consume(p);
    }
    sink.EndRow();
}

}  // namespace gridsnip::detail
