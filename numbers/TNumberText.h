// TNumberText: the exact number text rules shared by the grid readers and writers.
#pragma once

#include <ios>

namespace gridsnip::detail {

class TNumberText {
  public:
    // True when [first, last) is a number as a whole, and then sets `value`: an
    // optional '+' not followed by another sign, then std::from_chars in general
    // format consuming every byte, with the value strtod gives in the C locale
    // (the stream's rule): a decimal too small for any double, which from_chars
    // refuses as out of range, is zero with its sign ("2e-324", "-1e-400"). So
    // "nan", "inf" and "+5" are numbers; "1e999" (overflow), "0x10", "1,5",
    // "--3" and "+-1" are not. Never throws, never allocates.
    static bool ParseDouble(const char* first, const char* last, double& value);

    // Fast path for the decimals that need no more than one correctly rounded
    // multiplication or division: an optional sign ('-', or a '+' as
    // ParseDouble takes it), digits with at most one point, at least one
    // digit, an optional exponent ('e' or 'E', a sign, digits), whose
    // significant digits (leading zeros left out) are at most 19 and denote a
    // whole number M of at most 2^53, and whose value is M times or over a
    // power of ten of at most 22 (or M is 0). The plain numbers of grids (at
    // most 8 bytes: 674.79, -9999) are read without a loop, longer ones 8
    // digits at a time. Returns true and sets `value` exactly as ParseDouble
    // (and strtod in the C locale) would; returns false, leaving `value`
    // alone, for every other token, which then needs ParseDouble.
    // Precondition: double arithmetic rounds to nearest (the default mode;
    // nothing in gridsnip changes it). Where the compiler evaluates doubles in
    // a wider type (FLT_EVAL_METHOD other than 0), it takes no token. Reads
    // only [first, last); never throws.
    static bool ParsePlainFast(const char* first, const char* last, double& value);

    // True when `stream` would write a double exactly as printf's "%.*g" at its
    // precision: no float-field, showpos, showpoint or uppercase flags, no
    // pending field width, and the classic locale.
    static bool IsPlainFormat(const std::ios_base& stream);

    // The precision a plain-format stream uses for a double (6 for a negative one).
    static int Precision(const std::ios_base& stream);

    // Writes `value` at `first` as a plain-format stream at `precision` would,
    // and returns the end. Needs Room(precision) bytes.
    static char* FormatDouble(char* first, double value, int precision);
    // The most bytes FormatDouble writes at `precision`.
    static std::size_t Room(int precision) { return static_cast<std::size_t>(precision) + 16; }

    // The exact output rule: writes `value` with the fewest significant digits
    // among 15, 16 and 17 that read back (std::from_chars) as the same double,
    // in the notation "%.{that}g" gives, and returns the end. 674.79 stays
    // 674.79, 0.1 + 0.2 becomes 0.30000000000000004; NaN and infinities are
    // written as "%.17g" writes them. Needs kExactRoom bytes; never throws.
    static char* FormatExact(char* first, double value);
    static constexpr std::size_t kExactRoom = 17 + 16;
};

}  // namespace gridsnip::detail
