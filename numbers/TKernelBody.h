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

    // The plain-number test in mask form, for 64 classified bytes whose token
    // starts are `starts`: the bytes that make some token of the block other
    // than a plain number (any other character, a '-' that does not start its
    // token, the end of a token without a digit, a second point in one token).
    // Runs of token characters are separated by white space, so a carry
    // started in one run stops at its end. Tokens longer than 300 bytes never
    // end within 64 bytes, so the length limit needs no mask. Tokens must end
    // within the bytes judged.
    static std::uint64_t PlainMismatches(const TClasses& m, std::uint64_t starts) {
        const std::uint64_t nonSpace = ~m.MbrSpace;
        const std::uint64_t other = ~(m.MbrSpace | m.MbrDigit | m.MbrPoint | m.MbrMinus);
        // From each token start that is not a digit, a carry runs through the
        // non-digits and stops at the first digit, or, for a token without
        // one, at the white space after it.
        const std::uint64_t nonDigit = nonSpace & ~m.MbrDigit;
        const std::uint64_t noDigit = (nonDigit + (starts & nonDigit)) & ~nonDigit & m.MbrSpace;
        // From each byte after a point, a carry runs through the token's other
        // characters and stops at the next point (a second one) or white space.
        const std::uint64_t nonPoint = nonSpace & ~m.MbrPoint;
        const std::uint64_t afterPoint = m.MbrPoint << 1;
        const std::uint64_t secondPoint =
            ((nonPoint + (afterPoint & nonPoint)) & ~nonPoint & m.MbrPoint) |
            (afterPoint & m.MbrPoint);
        return other | (m.MbrMinus & ~starts) | noDigit | secondPoint;
    }

    static const char* SkipPlain(const char* p, const char* end, std::int64_t& count) {
        while (count > 0) {
            // White space between tokens is mostly one byte, where the scalar
            // loop beats a 16-byte mask (measured: CheckTokens in bench/micro).
            p = TTextKernels::SkipSpaceScalar(p, end);
            if (p == end) {
                return end;
            }
            // 64 bytes from a token start: when every token that ends in them
            // is a plain number, and there are no more of them than `count`,
            // they are all skipped at once, with no loop per byte.
            if (end - p >= 64) {
                const TClasses m = Block::Classify64(p);
                const std::uint64_t nonSpace = ~m.MbrSpace;
                const std::uint64_t starts = nonSpace & ((m.MbrSpace << 1) | 1);
                const std::uint64_t ends = m.MbrSpace & (nonSpace << 1);
                if (ends != 0) {
                    const int last = 63 - std::countl_zero(ends);
                    const std::uint64_t region = ~(~std::uint64_t{0} << last);
                    // A token's flaw may show on the white space that ends it.
                    const std::uint64_t judged = region | (std::uint64_t{1} << last);
                    const std::int64_t tokens = std::popcount(starts & region);
                    if (tokens <= count && (PlainMismatches(m, starts) & judged) == 0) {
                        count -= tokens;
                        p += last;
                        continue;
                    }
                }
            }
            // Otherwise one token, by the scalar form.
            std::int64_t one = 1;
            const char* after = TTextKernels::SkipPlainScalar(p, end, one);
            if (one != 0) {
                return after;  // the start of a token that is not a plain number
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
        return PlainMismatches(m, starts) | trailingZero | bareFraction | noWhole | leadingZero |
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
