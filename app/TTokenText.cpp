// TTokenText: a window value written by the exact rule, its text copied when it already is.
#include "app/TTokenText.h"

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

const char* TTokenText::WriteRun(const char* first, const char* safe, std::int64_t& count,
                                 char*& to, const char* end, const char*& bad,
                                 const char*& badEnd) {
    // One loop with the copy inlined: most values are copied, 16 bytes at once.
    const char* p = first;
    char* out = to;
    bad = nullptr;
#if GRIDSNIP_SSE2_KERNELS
    const bool sse2 = TTextKernels::Form() != TTextKernels::TForm::kScalar;
#endif
    while (count > 0 && static_cast<std::size_t>(end - out) > kRoom) {
        // Between values there is mostly a single blank: the scalar form,
        // which a 16-byte mask does not beat on so short a run.
        p = TTextKernels::SkipSpaceScalar(p, safe);
        if (p == safe) {
            break;
        }
        char* written;
        const char* last = nullptr;
#if GRIDSNIP_SSE2_KERNELS
        if (sse2 && safe - p >= 16) {
            last = CopyShort(p, out, written);
        }
#endif
        if (last == nullptr) {
            last = CopyExact(p, safe, out, written);
        }
        if (written == nullptr) {
            written = Convert(out, p, last);
            if (written == nullptr) {
                bad = p;
                badEnd = last;
                break;
            }
        }
        *written++ = ' ';
        out = written;
        p = last;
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
