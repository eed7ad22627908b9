// TKernelBody: the block forms of the text kernels, written once over one instruction set's
// classification of a block of bytes.
#pragma once

// Included only by the sources of the forms (TTextKernelsSse2.cpp and the
// others), inside their target region (TKernelTarget.h), after <bit>,
// <cstring>, TTextKernels.h and TTokenText.h. Everything here lies in an
// unnamed namespace: each form's source compiles its own copy for its own
// instruction set, and no inline function is shared between two forms (the
// linker could keep the wider copy and run it where its instructions are
// missing).
namespace gridsnip::detail {
namespace {

// Block gives the classes of 16 and 64 bytes (that many readable bytes):
//   static std::uint32_t SpaceMask16(const char* p);
//   static TTextKernels::TClasses Classify16(const char* p);
//   static std::uint64_t SpaceMask64(const char* p);
//   static TTextKernels::TClasses Classify64(const char* p);
// The kernels that look at 16 bytes (the blank between values, one token)
// rarely go past the first 16; SkipPlain and WriteRun judge 64 at once.
template <typename Block>
struct TKernelBody {
    using TClasses = TTextKernels::TClasses;

    static const char* SkipSpace(const char* p, const char* end) {
        for (; end - p >= 16; p += 16) {
            const std::uint32_t other = ~Block::SpaceMask16(p) & 0xffffu;
            if (other != 0) {
                return p + std::countr_zero(other);
            }
        }
        return TTextKernels::SkipSpaceScalar(p, end);
    }

    static const char* FindSpace(const char* p, const char* end) {
        for (; end - p >= 16; p += 16) {
            const std::uint32_t space = Block::SpaceMask16(p);
            if (space != 0) {
                return p + std::countr_zero(space);
            }
        }
        return TTextKernels::FindSpaceScalar(p, end);
    }

    static const char* AfterLastSpace(const char* first, const char* end) {
        for (; end - first >= 16; end -= 16) {
            const std::uint32_t space = Block::SpaceMask16(end - 16);
            if (space != 0) {
                return end - 16 + (32 - std::countl_zero(space));
            }
        }
        return TTextKernels::AfterLastSpaceScalar(first, end);
    }

    // ---- Plain numbers -----------------------------------------------------------

    // What the plain-number test carries from one 64-byte block to the next,
    // each in bit 0, for the byte just before the block: it is white space
    // (or there is none); it is a point; the token that goes on into the
    // block has had no digit yet; it has had a point, and no second one yet.
    struct TPlainCarry {
        std::uint64_t MbrSpace = 1, MbrPoint = 0, MbrNoDigit = 0, MbrAfterPoint = 0;
    };

    // The plain-number test in mask form, over the 64 classified bytes of a
    // block, with what runs into it from the bytes before: returns the bytes
    // that make some token other than a plain number (any other character, a
    // '-' that does not start its token, the end of a token without a digit,
    // a second point in one token), each on the token or on the white space
    // that ends it; sets `ends` to the white space that ends a token, and
    // updates `carry` for the next block. Runs of token bytes are separated by
    // white space, so a carry started in one run stops at its end. The length
    // limit is left to the caller.
    static std::uint64_t PlainMarks(const TClasses& m, TPlainCarry& carry, std::uint64_t& ends) {
        const std::uint64_t token = ~m.MbrSpace;
        const std::uint64_t afterSpace = (m.MbrSpace << 1) | carry.MbrSpace;
        const std::uint64_t starts = token & afterSpace;
        ends = m.MbrSpace & ~afterSpace;
        const std::uint64_t other = token & ~(m.MbrDigit | m.MbrPoint | m.MbrMinus);
        // A carry from each token start that is not a digit runs through the
        // non-digits and leaves them at the first digit, or, for a token
        // without one, at the white space after it. A carry out of the block
        // goes on in the next one.
        const std::uint64_t nonDigit = token & ~m.MbrDigit;
        // A carry that comes in enters at bit 0, where none can start in the
        // block (a start follows white space), so one addition takes both.
        std::uint64_t digitSum;
        const bool digitOut =
            __builtin_add_overflow(nonDigit, (starts & nonDigit) | carry.MbrNoDigit, &digitSum);
        const std::uint64_t noDigit = digitSum & ~nonDigit & m.MbrSpace;
        // A carry from each byte after a point runs through the token's other
        // bytes and leaves them at the next point (a second one) or white space.
        const std::uint64_t nonPoint = token & ~m.MbrPoint;
        const std::uint64_t afterPoint = (m.MbrPoint << 1) | carry.MbrPoint;
        std::uint64_t pointSum;
        const bool pointOut = __builtin_add_overflow(
            nonPoint, (afterPoint & nonPoint) | carry.MbrAfterPoint, &pointSum);
        const std::uint64_t secondPoint =
            (pointSum & ~nonPoint & m.MbrPoint) | (afterPoint & m.MbrPoint);
        carry.MbrSpace = m.MbrSpace >> 63;
        carry.MbrPoint = m.MbrPoint >> 63;
        carry.MbrNoDigit = digitOut ? 1 : 0;
        carry.MbrAfterPoint = pointOut ? 1 : 0;
        return other | (m.MbrMinus & ~starts) | noDigit | secondPoint;
    }

    static const char* SkipPlain(const char* p, const char* end, std::int64_t& count) {
        while (count > 0) {
            // The bytes from p in 64-byte blocks, each classified once, one
            // after the other: where a block starts does not hang on what the
            // one before held, so the loads run ahead of the arithmetic.
            // Tokens are counted at the white space that ends them. A block
            // stops the run when it holds a mark, ends the count's last token,
            // or is all token bytes (a token of 64 bytes or more: the scalar
            // form judges its length); a token that fits in two blocks has at
            // most 126 bytes, within the limit of 300.
            TPlainCarry carry;
            const char* block = p;
            std::uint64_t taken = 0;    // the ends counted in the block that stopped the run
            std::int64_t left = count;  // kept out of memory that the loads might alias
            for (; end - block >= 64; block += 64) {
                const TClasses m = Block::Classify64(block);
                std::uint64_t ends;
                const std::uint64_t marks = PlainMarks(m, carry, ends);
                const std::int64_t tokens = std::popcount(ends);
                if (marks == 0 && m.MbrSpace != 0 && tokens < left) {
                    left -= tokens;
                    continue;
                }
                // The tokens that end before the first mark, at most `left`.
                if (marks != 0) {
                    ends &= (marks & (~marks + 1)) - 1;
                }
                std::int64_t n = std::popcount(ends);
                for (; n > left; --n) {
                    ends &= ~(std::uint64_t{1} << (63 - std::countl_zero(ends)));
                }
                left -= n;
                taken = ends;
                break;
            }
            count = left;
            // Where the scalar form goes on: the end of the last token counted
            // in the block that stopped the run, else the start of the token
            // that runs into it (or the block itself, or p).
            const char* resume = block;
            if (taken != 0) {
                resume = block + (63 - std::countl_zero(taken));
            } else {
                while (resume != p && !TTextKernels::IsSpace(resume[-1])) {
                    --resume;
                }
            }
            if (count == 0) {
                return resume;
            }
            // The token after `resume` by the scalar form: the one a mark
            // lies on, a long one, or one near `end`.
            std::int64_t one = 1;
            const char* after = TTextKernels::SkipPlainScalar(resume, end, one);
            if (one != 0) {
                return after;  // the start of a token that is not a plain number, or end
            }
            --count;
            p = after;
        }
        return p;
    }

    // ---- The exact copy ------------------------------------------------------------

    // CopyExact for a token of at most 15 bytes with 16 readable bytes at
    // `first`: the 16 bytes are copied at once, and TTokenText::IsExact's
    // checks are made on their class masks (bit i for byte i). Returns null
    // when the token is longer.
    static const char* CopyShort(const char* first, char* to, char*& written) {
        const TClasses classes = Block::Classify16(first);
        if (classes.MbrSpace == 0) {
            return nullptr;
        }
        std::memcpy(to, first, 16);
        const int length = std::countr_zero(classes.MbrSpace);
        const std::uint64_t inside = (std::uint64_t{1} << length) - 1;
        const std::uint64_t digits = classes.MbrDigit & inside;
        const std::uint64_t points = classes.MbrPoint & inside;
        const std::uint64_t minus = classes.MbrMinus & inside;
        const char* end = first + length;
        written = nullptr;
        // Only digits, a '-' first, at most one point.
        if ((digits | points | minus) != inside || (minus & ~std::uint64_t{1}) != 0 ||
            (points & (points - 1)) != 0) {
            return end;
        }
        const int sign = static_cast<int>(minus);
        if (points == 0) {
            const int count = length - sign;
            if (count >= 1 && (first[sign] != '0' || count == 1)) {
                written = to + length;  // at most 15 digits: the token has at most 15 bytes
            }
            return end;
        }
        const int point = std::countr_zero(points);
        const int whole = point - sign;
        const int fraction = length - point - 1;
        if (whole < 1 || fraction < 1 || first[length - 1] == '0') {
            return end;
        }
        if (first[sign] != '0') {
            written = to + length;  // at most 13 digits
            return end;
        }
        // 0.000ddd: at most three zeros after the point.
        int zeros = 0;
        while (zeros < 4 && first[point + 1 + zeros] == '0') {
            ++zeros;
        }
        if (whole == 1 && zeros <= 3) {
            written = to + length;
        }
        return end;
    }

    static const char* CopyExact(const char* first, const char* limit, char* to, char*& written) {
        // The common token, at most 15 bytes long, in one go.
        if (limit - first >= 16) {
            if (const char* end = CopyShort(first, to, written)) {
                return end;
            }
        }
        // A longer token, or one near the end of the bytes at hand: found
        // whole, then judged by IsExact. Exact tokens have at most 21 bytes.
        const char* last = FindSpace(first, limit);
        written = nullptr;
        if (TTokenText::IsExact(first, last)) {
            std::memcpy(to, first, static_cast<std::size_t>(last - first));
            written = to + (last - first);
        }
        return last;
    }

    // The exact rule in mask form, for 64 bytes classified from a token start
    // whose token starts are `starts`: the bytes that make some token other
    // than one of at most 15 bytes that IsExact accepts, or make a separator
    // other than a single blank. Each mark lies on its token's bytes or on the
    // white space that ends it (a separator's mark on the second of two
    // white-space bytes), so every token that ends before the first mark is
    // exact and is followed by one blank. Marks after a token that goes on
    // past the 64 bytes mean nothing.
    static std::uint64_t ExactMismatches(const TClasses& m, std::uint64_t starts) {
        const std::uint64_t token = ~m.MbrSpace;
        const std::uint64_t lastByte = token & (m.MbrSpace >> 1);
        // The whole part's first byte: the token's first, or the one after '-'.
        const std::uint64_t whole = (starts & ~m.MbrMinus) | ((starts & m.MbrMinus) << 1);
        // From each point to its token's end: adding the point's bit carries
        // through the token's bytes after it and stops at the white space.
        const std::uint64_t fraction = token & ~(token + m.MbrPoint);
        const std::uint64_t trailingZero = lastByte & m.MbrZero & fraction;
        const std::uint64_t bareFraction = lastByte & m.MbrPoint;                 // "5."
        const std::uint64_t noWhole = whole & ~m.MbrDigit;                        // ".5", "-"
        const std::uint64_t leadingZero = whole & m.MbrZero & (m.MbrDigit >> 1);  // "05"
        // "0.0000": four zeros after "0." (an exponent below -4).
        const std::uint64_t smallZeros = whole & m.MbrZero & (m.MbrPoint >> 1) & (m.MbrZero >> 2) &
                                         (m.MbrZero >> 3) & (m.MbrZero >> 4) & (m.MbrZero >> 5);
        // Tokens of 16 bytes or more, marked where 16 token bytes start.
        std::uint64_t long16 = token;
        long16 &= long16 >> 1;
        long16 &= long16 >> 2;
        long16 &= long16 >> 4;
        long16 &= long16 >> 8;
        const std::uint64_t separator =
            (m.MbrSpace & ~m.MbrBlank) | (m.MbrSpace & (m.MbrSpace << 1));
        TPlainCarry fresh;
        std::uint64_t ends;
        return PlainMarks(m, fresh, ends) | trailingZero | bareFraction | noWhole | leadingZero |
               smallZeros | long16 | separator;
    }

    // Where 64 bytes can be read and written, the tokens from `p` that are
    // exact and each followed by a single blank are the text the rule writes
    // for them, blanks included: they are copied as one block. Other tokens
    // go one at a time.
    static const char* WriteRun(const char* p, const char* safe, std::int64_t& count, char*& to,
                                const char* end, const char*& bad, const char*& badEnd) {
        char* out = to;
        bad = nullptr;
        while (count > 0 && static_cast<std::size_t>(end - out) > TTokenText::kRoom) {
            // Between values there is mostly a single blank: the scalar form,
            // which a 16-byte mask does not beat on so short a run.
            p = TTextKernels::SkipSpaceScalar(p, safe);
            if (p == safe) {
                break;
            }
            if (safe - p >= 64 && end - out >= 64) {
                const TClasses m = Block::Classify64(p);
                const std::uint64_t starts = ~m.MbrSpace & ((m.MbrSpace << 1) | 1);
                const std::uint64_t mismatches = ExactMismatches(m, starts);
                // The blanks that end tokens, before the first mismatch.
                std::uint64_t ends = m.MbrSpace & (~m.MbrSpace << 1);
                if (mismatches != 0) {
                    ends &= (mismatches & (~mismatches + 1)) - 1;
                }
                if (ends != 0) {
                    std::int64_t tokens = std::popcount(ends);
                    for (; tokens > count; --tokens) {
                        ends &= ~(std::uint64_t{1} << (63 - std::countl_zero(ends)));
                    }
                    const int last = 63 - std::countl_zero(ends);
                    std::memcpy(out, p, 64);
                    out += last + 1;
                    p += last;
                    count -= tokens;
                    continue;
                }
            }
            // One token: copied when exact, else converted by the rule.
            char* written;
            const char* last = CopyExact(p, safe, out, written);
            if (!TTokenText::Place(out, written, p, last)) {
                bad = p;
                badEnd = last;
                break;
            }
            p = last;
            --count;
        }
        to = out;
        return p;
    }

    // The form's table, for a processor on which `present` says it runs.
    static constexpr TTextKernels::TTable Table(TTextKernels::TForm form, bool (*present)()) {
        return {form,      present,   Block::Classify16, Block::Classify64, Block::SpaceMask64,
                SkipSpace, FindSpace, AfterLastSpace,    SkipPlain,         CopyExact,
                WriteRun};
    }
};

}  // namespace
}  // namespace gridsnip::detail
