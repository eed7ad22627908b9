// TNumberText: the exact number text rules shared by the grid readers and writers.
#include "numbers/TNumberText.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>

namespace gridsnip::detail {

namespace {

// Whether a decimal that from_chars read whole but found out of range lies
// below 1 in magnitude: its first nonzero digit's power of ten, plus its
// exponent, is negative. Out of range means below about 2.5e-324 or above
// about 1.8e308, so the sign of that sum alone tells underflow from
// overflow. The token's grammar is from_chars's; this only measures it.
bool BelowOne(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    std::int64_t power = 0;  // the first nonzero digit's power of ten
    bool found = false;
    bool point = false;
    for (; p != last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            point = true;
        } else if (!found && *p != '0') {
            found = true;
            power = point ? power - 1 : 0;
        } else if (found && !point) {
            ++power;
        } else if (!found && point) {
            --power;
        }
    }
    // The exponent, held far beyond any token's length so that it cannot
    // overflow however many digits it has.
    std::int64_t exponent = 0;
    if (p != last) {
        ++p;
        const bool negative = p != last && *p == '-';
        if (p != last && (*p == '-' || *p == '+')) {
            ++p;
        }
        constexpr std::int64_t kFar = 1000000000000000;
        for (; p != last; ++p) {
            exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), kFar);
        }
        exponent = negative ? -exponent : exponent;
    }
    return power + exponent < 0;
}

}  // namespace

bool TNumberText::ParseDouble(const char* first, const char* last, double& value) {
    // from_chars takes no '+', while stream extraction does: accept one, but not
    // a second sign after it.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '+' || *first == '-')) {
            return false;
        }
    }
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (end != last || first == last) {
        return false;
    }
    if (error == std::errc()) {
        return true;
    }
    // Stream extraction reads with strtod, which gives a decimal too small for
    // any double the nearest one, zero with the decimal's sign; from_chars
    // refuses it instead. It reads subnormal results itself, so what it
    // refuses below 1 rounds to zero. Overflow stays refused, as the stream
    // refuses it.
    if (error == std::errc::result_out_of_range && BelowOne(first, last)) {
        value = *first == '-' ? -0.0 : 0.0;
        return true;
    }
    return false;
}

bool TNumberText::IsPlainFormat(const std::ios_base& stream) {
    const std::ios_base::fmtflags special = std::ios_base::floatfield | std::ios_base::showpos |
                                            std::ios_base::showpoint | std::ios_base::uppercase;
    return (stream.flags() & special) == 0 && stream.width() == 0 &&
           stream.getloc() == std::locale::classic();
}

int TNumberText::Precision(const std::ios_base& stream) {
    const std::streamsize precision = stream.precision();
    if (precision < 0) {
        return 6;
    }
    // Far beyond any double's exact expansion; keeps the buffer arithmetic small.
    return precision > 1100 ? 1100 : static_cast<int>(precision);
}

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common case of grid values, a decimal of few digits, without the general
// formatter. If value is the double nearest to a decimal D of at most 15
// significant digits, and the precision P is at most 15 and at least D's digit
// count, then rounding value to P digits gives D back (value lies within half
// an ulp of D, far inside half a unit of D's last digit), so "%.Pg" writes D:
// in fixed notation when its exponent X satisfies -4 <= X < P, which is the
// only case handled here. Returns null when the value is not of this kind.
char* FormatShortDecimal(char* first, double value, int precision) {
    if (precision > 15 || !(value != 0) || !(std::fabs(value) < 1e15)) {
        return nullptr;
    }
    const double magnitude = std::fabs(value);
    // Whether magnitude x 10^k, rounded to a whole number below 10^15, denotes
    // the double exactly (the division of two exact doubles rounds correctly).
    const auto denotes = [magnitude](int k, double& whole) {
        const double scaled = magnitude * kPowersOfTen[k];
        if (!(scaled < 1e15)) {
            return false;
        }
        whole = static_cast<double>(static_cast<std::uint64_t>(scaled + 0.5));
        return whole / kPowersOfTen[k] == magnitude;
    };
    // The smallest such k. The first four are tried side by side, as grid
    // values rarely need more; each is a division whose latency would
    // otherwise add up.
    double wholes[4] = {};
    const bool hits[4] = {denotes(0, wholes[0]), denotes(1, wholes[1]), denotes(2, wholes[2]),
                          denotes(3, wholes[3])};
    int k = 0;
    while (k < 4 && !hits[k]) {
        ++k;
    }
    double whole = k < 4 ? wholes[k] : 0;
    while (k >= 4 && k <= 15 && !denotes(k, whole)) {
        if (!(magnitude * kPowersOfTen[k] < 1e15)) {
            return nullptr;
        }
        ++k;
    }
    if (k > 15) {
        return nullptr;
    }

    const auto digits = static_cast<std::uint64_t>(whole);
    char text[20];
    const int length = static_cast<int>(std::to_chars(text, text + 20, digits).ptr - text);
    int significant = length;
    while (significant > 1 && text[significant - 1] == '0') {
        --significant;  // trailing zeros of a whole number are not significant
    }
    const int exponent = length - 1 - k;
    if (significant > precision || exponent < -4 || exponent >= precision) {
        return nullptr;
    }
    // Short copies byte by byte: a library call per value would cost more.
    const auto put = [](char* out, const char* from, int count) {
        for (int i = 0; i < count; ++i) {
            out[i] = from[i];
        }
        return out + count;
    };
    char* out = first;
    if (value < 0) {
        *out++ = '-';
    }
    if (k == 0) {
        return put(out, text, length);
    }
    if (length > k) {
        out = put(out, text, length - k);
        *out++ = '.';
        return put(out, text + length - k, k);
    }
    *out++ = '0';
    *out++ = '.';
    for (int i = length; i < k; ++i) {
        *out++ = '0';
    }
    return put(out, text, length);
}

}  // namespace

char* TNumberText::FormatDouble(char* first, double value, int precision) {
    if (char* end = FormatShortDecimal(first, value, precision)) {
        return end;
    }
    // "%.*g" never needs more than the significant digits, a sign, a point and a
    // five-character exponent.
    return std::to_chars(first, first + Room(precision), value, std::chars_format::general,
                         precision)
        .ptr;
}

char* TNumberText::FormatExact(char* first, double value) {
    // A decimal of at most 15 significant digits whose nearest double is
    // `value` is what "%.15g" writes, and it reads back as `value`: the most
    // common grid value needs nothing more.
    if (char* end = FormatShortDecimal(first, value, 15)) {
        return end;
    }
    if (std::isfinite(value)) {
        for (int precision = 15; precision < 17; ++precision) {
            char* end = std::to_chars(first, first + kExactRoom, value, std::chars_format::general,
                                      precision)
                            .ptr;
            double back = 0;
            std::from_chars(first, end, back, std::chars_format::general);
            if (back == value) {
                return end;
            }
        }
    }
    // Seventeen significant digits always identify a double.
    return std::to_chars(first, first + kExactRoom, value, std::chars_format::general, 17).ptr;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;

// The little-endian word of the n bytes at p (1 <= n <= 8), zero above them:
// byte i of the word is p[i]. Fewer than 8 bytes take overlapping loads that
// stay within them.
std::uint64_t LoadWord(const char* p, std::size_t n) {
    std::uint64_t word;
    if (n == 8) {
        std::uint64_t all;
        std::memcpy(&all, p, 8);
        word = all;
    } else if (n >= 4) {
        std::uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            low = __builtin_bswap32(low);
            high = __builtin_bswap32(high);
        }
        return low | static_cast<std::uint64_t>(high) << (8 * (n - 4));
    } else {
        const auto byte = [p](std::size_t i) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        };
        return byte(0) | byte(n / 2) | byte(n - 1);
    }
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// The high bit of every byte of `word` that is not a digit. Adding 0x76 to a
// byte below 0x80 sets its high bit exactly when it is 10 or more, and no
// carry leaves the byte.
std::uint64_t NonDigits(std::uint64_t word) {
    const std::uint64_t d = word ^ (kOnes * '0');
    return (((d & (kOnes * 0x7f)) + kOnes * 0x76) | d) & (kOnes * 0x80);
}

// The value of the 8 digits of `word`, the first one in the lowest byte; zero
// bytes count as digits 0. Neighbours are joined pairwise, into 2, 4 and 8
// digits, each step one multiplication.
std::uint64_t EightDigits(std::uint64_t word) {
    std::uint64_t v = word & (kOnes * 0x0f);
    v = (v * 10 + (v >> 8)) & 0x00ff00ff00ff00ff;
    v = (v * 100 + (v >> 16)) & 0x0000ffff0000ffff;
    return (v * 10000 + (v >> 32)) & 0xffffffff;
}

// `word` without its byte at bit `at` (a multiple of 8): the bytes below move
// up by one, and a zero byte enters at the bottom.
std::uint64_t DropByte(std::uint64_t word, unsigned at) {
    const std::uint64_t below = (std::uint64_t{1} << at) - 1;
    return (word & ~below & ~(std::uint64_t{0xff} << at)) | ((word & below) << 8);
}

constexpr std::uint64_t kWholePowersOfTen[] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};

// The value of `mantissa` / 10^decimals for a mantissa below 2^53 (an exact
// double) and at most 22 decimals (an exact power): one division of exact
// doubles, correctly rounded, gives the double nearest to the decimal, which
// is what from_chars gives.
double Quotient(std::uint64_t mantissa, std::size_t decimals, bool negative) {
    const double magnitude =
        static_cast<double>(static_cast<std::int64_t>(mantissa)) / kPowersOfTen[decimals];
    return negative ? -magnitude : magnitude;
}

// The decimals that the plain paths above do not take (a '+', an exponent,
// more leading zeros or bytes than their words hold), one byte at a time: a
// mantissa of at most 19 significant digits and at most 2^53, an exact
// double, times or over a power of ten of at most 22, an exact double too.
// One multiplication or division of exact doubles rounds correctly: the
// double nearest to the decimal, as strtod and from_chars give it. A zero
// mantissa is zero with the token's sign whatever its exponent. Takes only
// tokens of from_chars' grammar (after one '+'); returns false for others.
// The largest exponent ParseScaled holds as it is.
constexpr std::int64_t kMostExponent = 1000000;

[[maybe_unused]] bool ParseScaled(const char* first, const char* last, double& value) {
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0') <= 9u; };
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (p != last && (*p == '-' || *p == '+')) {
        ++p;
    }
    // Leading zeros, then the significant digits (more than 19 may wrap the
    // mantissa, and are refused below), the point, and the fraction's digits,
    // each its own loop without a test per byte beyond the digit's.
    const char* whole = p;
    while (p != last && *p == '0') {
        ++p;
    }
    const char* significantFrom = p;
    std::uint64_t mantissa = 0;
    for (; p != last && digit(*p); ++p) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    std::ptrdiff_t significant = p - significantFrom;
    bool any = p != whole;
    std::int64_t power = 0;  // the power of ten of the mantissa's last digit
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        if (mantissa == 0) {
            while (p != last && *p == '0') {
                ++p;
            }
        }
        const char* from = p;
        for (; p != last && digit(*p); ++p) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        }
        significant += p - from;
        power = -(p - fraction);
        any = any || p != fraction;
    }
    if (!any || significant > 19) {
        return false;
    }
    if (p != last) {
        if (*p != 'e' && *p != 'E') {
            return false;
        }
        ++p;
        const bool below = p != last && *p == '-';
        if (p != last && (*p == '-' || *p == '+')) {
            ++p;
        }
        if (p == last) {
            return false;
        }
        // Held up to far beyond any power that matters, so that it cannot
        // overflow; an exponent cut there is no longer exact, and a fraction
        // as long could bring it back within the fast range, so such a
        // number goes to the full rule (a zero is zero at any power).
        std::int64_t exponent = 0;
        bool cut = false;
        for (; p != last; ++p) {
            if (!digit(*p)) {
                return false;
            }
            exponent = exponent * 10 + (*p - '0');
            if (exponent > kMostExponent) {
                exponent = kMostExponent;
                cut = true;
            }
        }
        if (cut && mantissa != 0) {
            return false;
        }
        power += below ? -exponent : exponent;
    }
    if (mantissa > (std::uint64_t{1} << 53)) {
        return false;
    }
    double magnitude = 0;
    if (mantissa != 0) {
        if (power < -22 || power > 22) {
            return false;
        }
        const double exact = static_cast<double>(static_cast<std::int64_t>(mantissa));
        magnitude = power < 0 ? exact / kPowersOfTen[-power] : exact * kPowersOfTen[power];
    }
    value = negative ? -magnitude : magnitude;
    return true;
}
}  // namespace

bool TNumberText::ParsePlainFast(const char* first, const char* last, double& value) {
#if FLT_EVAL_METHOD != 0
    return false;  // a wider evaluation would round twice
#else
    const bool negative = first != last && *first == '-';
    const char* p = first + (negative ? 1 : 0);
    const auto length = static_cast<std::size_t>(last - p);
    if (length - 1 < 8) {
        // The common grid value, 1 to 8 bytes, in one word without a loop:
        // moved to the top of the word, the zero bytes below it count as
        // leading zeros.
        const auto shift = static_cast<unsigned>(64 - 8 * length);
        std::uint64_t word = LoadWord(p, length) << shift;
        const std::uint64_t odd = NonDigits(word) & (~std::uint64_t{0} << shift);
        std::size_t decimals = 0;
        if (odd != 0) {
            // One non-digit, a point, and a digit besides it.
            const unsigned at = static_cast<unsigned>(std::countr_zero(odd)) & ~7u;
            if ((odd & (odd - 1)) != 0 || ((word >> at) & 0xff) != '.' || length == 1) {
                return ParseScaled(first, last, value);
            }
            word = DropByte(word, at);
            decimals = 7 - at / 8;
        }
        value = Quotient(EightDigits(word), decimals, negative);
        return true;
    }
    // Longer tokens 8 bytes at a time, up to 19 digits and a point: beyond
    // that the mantissa could overflow. The last word is the token's last 8
    // bytes, moved down over the bytes the word before it took.
    if (length > 20) {
        return ParseScaled(first, last, value);
    }
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t wholeDigits = 0;  // digits before the point
    bool point = false;
    for (std::size_t at = 0; at < length; at += 8) {
        const std::size_t n = std::min<std::size_t>(8, length - at);
        const auto shift = static_cast<unsigned>(64 - 8 * n);
        // The word's n bytes at its top, as in the short case.
        std::uint64_t word =
            n == 8 ? LoadWord(p + at, 8) : LoadWord(last - 8, 8) & ~std::uint64_t{0} << shift;
        const std::uint64_t odd = NonDigits(word) & (~std::uint64_t{0} << shift);
        std::size_t k = n;
        if (odd != 0) {
            const unsigned where = static_cast<unsigned>(std::countr_zero(odd)) & ~7u;
            if (point || (odd & (odd - 1)) != 0 || ((word >> where) & 0xff) != '.') {
                return ParseScaled(first, last, value);
            }
            point = true;
            word = DropByte(word, where);
            k = n - 1;
            wholeDigits = digits + k - (7 - where / 8);
        }
        mantissa = mantissa * kWholePowersOfTen[k] + EightDigits(word);
        digits += k;
    }
    if (digits == 0 || digits > 19 || mantissa > (std::uint64_t{1} << 53)) {
        return ParseScaled(first, last, value);
    }
    value = Quotient(mantissa, point ? digits - wholeDigits : 0, negative);
    return true;
#endif
}

}  // namespace gridsnip::detail
