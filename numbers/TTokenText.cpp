// TTokenText: a window value written by the exact rule, its text copied when it already is.
#include "numbers/TTokenText.h"

#include <bit>
#include <cstring>

#include "numbers/TNumberText.h"
#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

bool TTokenText::IsExact(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    const char* whole = p;
    while (p != last && TTextKernels::IsDigit(*p)) {
        ++p;
    }
    const std::ptrdiff_t wholeDigits = p - whole;
    // "0" alone, or no leading zero.
    if (wholeDigits == 0 || (wholeDigits > 1 && *whole == '0')) {
        return false;
    }
    if (p == last) {
        // A whole number of at most 15 digits: below 10^15, exactly as "%.15g".
        return wholeDigits <= 15;
    }
    if (*p != '.') {
        return false;
    }
    const char* fraction = ++p;
    while (p != last && TTextKernels::IsDigit(*p)) {
        ++p;
    }
    if (p != last || p == fraction || p[-1] == '0') {
        return false;  // something else, a bare point, or a trailing zero
    }
    const std::ptrdiff_t fractionDigits = p - fraction;
    if (*whole != '0') {
        return wholeDigits + fractionDigits <= 15;
    }
    // 0.000ddd: at most three zeros after the point (an exponent of -4 at
    // least) and at most 15 significant digits after them.
    std::ptrdiff_t zeros = 0;
    while (fraction[zeros] == '0') {
        ++zeros;
    }
    return zeros <= 3 && fractionDigits - zeros <= 15;
}

#if GRIDSNIP_SSE2_KERNELS
namespace {

// CopyExact's SSE2 form for a token of at most 15 bytes with 16 readable bytes
// at `first`: the 16 bytes are copied at once, and IsExact's checks are made
// on their class masks (bit i for byte i). Returns null when the token is
// longer.
[[gnu::always_inline]] inline const char* CopyShort(const char* first, char* to, char*& written) {
    const TTextKernels::TClasses classes = TTextKernels::Classify16(first);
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

}  // namespace
#endif

const char* TTokenText::CopyExact(const char* first, const char* limit, char* to, char*& written) {
#if GRIDSNIP_SSE2_KERNELS
    // The common token, at most 15 bytes long, in one go.
    if (TTextKernels::Form() != TTextKernels::TForm::kScalar && limit - first >= 16) {
        if (const char* end = CopyShort(first, to, written)) {
            return end;
        }
    }
#endif
    // A longer token, or one near the end of the bytes at hand: found whole,
    // then judged by IsExact. Exact tokens have at most 21 bytes.
    const char* last = TTextKernels::FindSpace(first, limit);
    written = nullptr;
    if (IsExact(first, last)) {
        std::memcpy(to, first, static_cast<std::size_t>(last - first));
        written = to + (last - first);
    }
    return last;
}

namespace {

// The per-token step of WriteRun: the token at `p` (a token character) written
// at `out` by the exact rule and followed by a blank. Returns the token's end,
// and moves `out` on; returns null, with [bad, badEnd) set, for a token that
// is not a number.
template <bool kSimd>
[[gnu::always_inline]] inline const char* WriteToken(const char* p, const char* safe, char*& out,
                                                     const char*& bad, const char*& badEnd) {
    char* written;
    const char* last = nullptr;
#if GRIDSNIP_SSE2_KERNELS
    if (kSimd && safe - p >= 16) {
        last = CopyShort(p, out, written);
    }
#endif
    if (last == nullptr) {
        last = TTokenText::CopyExact(p, safe, out, written);
    }
    if (written == nullptr) {
        written = TTokenText::Convert(out, p, last);
        if (written == nullptr) {
            bad = p;
            badEnd = last;
            return nullptr;
        }
    }
    *written++ = ' ';
    out = written;
    return last;
}

}  // namespace

#if GRIDSNIP_SSE2_KERNELS
namespace {

// The exact rule in mask form, for 64 bytes classified from a token start
// whose token starts are `starts`: the bytes that make some token other than
// one of at most 15 bytes that IsExact accepts, or make a separator other than
// a single blank. Each mark lies on its token's bytes or on the white space
// that ends it (a separator's mark on the second of two white-space bytes), so
// every token that ends before the first mark is exact and is followed by one
// blank. Marks after a token that goes on past the 64 bytes mean nothing.
[[gnu::always_inline]] inline std::uint64_t ExactMismatches(const TTextKernels::TClasses& m,
                                                            std::uint64_t starts) {
    const std::uint64_t token = ~m.MbrSpace;
    const std::uint64_t lastByte = token & (m.MbrSpace >> 1);
    // The whole part's first byte: the token's first, or the one after '-'.
    const std::uint64_t whole = (starts & ~m.MbrMinus) | ((starts & m.MbrMinus) << 1);
    // From each point to its token's end: adding the point's bit carries
    // through the token's bytes after it and stops at the white space.
    const std::uint64_t fraction = token & ~(token + m.MbrPoint);
    const std::uint64_t trailingZero = lastByte & m.MbrZero & fraction;
    const std::uint64_t bareFraction = lastByte & m.MbrPoint;                 // "5."
    const std::uint64_t noWhole = whole & ~m.MbrDigit;                        // ".5", "-.5", "-"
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
    const std::uint64_t separator = (m.MbrSpace & ~m.MbrBlank) | (m.MbrSpace & (m.MbrSpace << 1));
    return TTextKernels::PlainMismatches(m, starts) | trailingZero | bareFraction | noWhole |
           leadingZero | smallZeros | long16 | separator;
}

// WriteRun's SIMD body, compiled once for each block classification. Where 64
// bytes can be read and written, the tokens from `p` that are exact and each
// followed by a single blank are the text the rule writes for them, blanks
// included: they are copied as one block. Other tokens go one at a time.
template <TTextKernels::TClasses (*Classify)(const char*)>
[[gnu::always_inline]] inline const char* WriteRunSimd(const char* p, const char* safe,
                                                       std::int64_t& count, char*& to,
                                                       const char* end, const char*& bad,
                                                       const char*& badEnd) {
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
            const TTextKernels::TClasses m = Classify(p);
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
        p = WriteToken<true>(p, safe, out, bad, badEnd);
        if (p == nullptr) {
            p = bad;
            break;
        }
        --count;
    }
    to = out;
    return p;
}

const char* WriteRunSse2(const char* p, const char* safe, std::int64_t& count, char*& to,
                         const char* end, const char*& bad, const char*& badEnd) {
    return WriteRunSimd<TTextKernels::Classify64>(p, safe, count, to, end, bad, badEnd);
}

[[gnu::target("popcnt")]] const char* WriteRunPopcnt(const char* p, const char* safe,
                                                     std::int64_t& count, char*& to,
                                                     const char* end, const char*& bad,
                                                     const char*& badEnd) {
    return WriteRunSimd<TTextKernels::Classify64>(p, safe, count, to, end, bad, badEnd);
}

[[gnu::target("avx2,popcnt")]] const char* WriteRunAvx2(const char* p, const char* safe,
                                                        std::int64_t& count, char*& to,
                                                        const char* end, const char*& bad,
                                                        const char*& badEnd) {
    return WriteRunSimd<TTextKernels::Classify64Avx2>(p, safe, count, to, end, bad, badEnd);
}

[[gnu::target("avx512bw,avx2,popcnt")]] const char* WriteRunAvx512(const char* p, const char* safe,
                                                                   std::int64_t& count, char*& to,
                                                                   const char* end,
                                                                   const char*& bad,
                                                                   const char*& badEnd) {
    return WriteRunSimd<TTextKernels::Classify64Avx512>(p, safe, count, to, end, bad, badEnd);
}

}  // namespace
#endif

const char* TTokenText::WriteRun(const char* first, const char* safe, std::int64_t& count,
                                 char*& to, const char* end, const char*& bad,
                                 const char*& badEnd) {
#if GRIDSNIP_SSE2_KERNELS
    switch (TTextKernels::Form()) {
        case TTextKernels::TForm::kAvx512:
            return WriteRunAvx512(first, safe, count, to, end, bad, badEnd);
        case TTextKernels::TForm::kAvx2:
            return WriteRunAvx2(first, safe, count, to, end, bad, badEnd);
        case TTextKernels::TForm::kSse2Popcnt:
            return WriteRunPopcnt(first, safe, count, to, end, bad, badEnd);
        case TTextKernels::TForm::kSse2:
            return WriteRunSse2(first, safe, count, to, end, bad, badEnd);
        case TTextKernels::TForm::kScalar:
            break;
    }
#endif
    // The scalar form: one token at a time.
    const char* p = first;
    char* out = to;
    bad = nullptr;
    while (count > 0 && static_cast<std::size_t>(end - out) > kRoom) {
        p = TTextKernels::SkipSpaceScalar(p, safe);
        if (p == safe) {
            break;
        }
        p = WriteToken<false>(p, safe, out, bad, badEnd);
        if (p == nullptr) {
            p = bad;
            break;
        }
        --count;
    }
    to = out;
    return p;
}

char* TTokenText::Convert(char* to, const char* first, const char* last) {
    double value;
    if (!TNumberText::ParsePlainFast(first, last, value) &&
        !TNumberText::ParseDouble(first, last, value)) {
        return nullptr;
    }
    return TNumberText::FormatExact(to, value);
}

}  // namespace gridsnip::detail
