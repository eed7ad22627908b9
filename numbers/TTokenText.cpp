// TTokenText: a window value written by the exact rule, its text copied when it already is.
#include "numbers/TTokenText.h"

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

const char* TTokenText::CopyExactScalar(const char* first, const char* limit, char* to,
                                        char*& written) {
    // The token found whole, then judged by IsExact. Exact tokens have at
    // most 21 bytes.
    const char* last = TTextKernels::FindSpaceScalar(first, limit);
    written = nullptr;
    if (IsExact(first, last)) {
        std::memcpy(to, first, static_cast<std::size_t>(last - first));
        written = to + (last - first);
    }
    return last;
}

const char* TTokenText::WriteRunScalar(const char* first, const char* safe, std::int64_t& count,
                                       char*& to, const char* end, const char*& bad,
                                       const char*& badEnd) {
    // One token at a time: copied when exact, else converted.
    const char* p = first;
    char* out = to;
    bad = nullptr;
    while (count > 0 && static_cast<std::size_t>(end - out) > kRoom) {
        p = TTextKernels::SkipSpaceScalar(p, safe);
        if (p == safe) {
            break;
        }
        char* written;
        const char* last = CopyExactScalar(p, safe, out, written);
        if (!Place(out, written, p, last)) {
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

char* TTokenText::Convert(char* to, const char* first, const char* last) {
    double value;
    if (!TNumberText::ParsePlainFast(first, last, value) &&
        !TNumberText::ParseDouble(first, last, value)) {
        return nullptr;
    }
    return TNumberText::FormatExact(to, value);
}

}  // namespace gridsnip::detail
