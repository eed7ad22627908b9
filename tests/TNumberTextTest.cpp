// TNumberText: which tokens are numbers, and formatting identical to the stream's.
#include "numbers/TNumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "files/TCellParse.h"
#include "numbers/TTextKernels.h"

using namespace gridsnip::detail;

namespace {

// How the library writes a NaN or an infinity on every platform, as glibc's
// printf does: "nan", "-nan", "inf", "-inf" by the sign bit. The platform's
// own printf may differ (Windows writes a negative NaN as "nan"), so the
// references below take this text for them.
std::string NonFiniteText(double value) {
    return std::string(std::signbit(value) ? "-" : "") + (std::isnan(value) ? "nan" : "inf");
}

}  // namespace

TEST(TNumberText, ParseDoubleAcceptsWholeNumbersOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"0", true, 0},
        {"-9999", true, -9999},
        {"1e-3", true, 0.001},
        {"+5", true, 5},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1E3", true, 1000},
        {"inf", true, INFINITY},
        {"-infinity", true, -INFINITY},
        {"1e999", false, 0},
        {"0x10", false, 0},
        {"1,5", false, 0},
        {"--3", false, 0},
        {"+-1", false, 0},
        {"++1", false, 0},
        {"+", false, 0},
        {"", false, 0},
        {"12abc", false, 0},
        {"-", false, 0},
        {"1e", false, 0},
        {"\xef\xbb\xbf"
         "1",
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        double value = 0;
        ASSERT_EQ(TNumberText::ParseDouble(text.data(), text.data() + text.size(), value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    for (const char* nan : {"nan", "-nan", "+nan"}) {
        double value = 0;
        const std::string text = nan;
        ASSERT_TRUE(TNumberText::ParseDouble(text.data(), text.data() + text.size(), value)) << nan;
        EXPECT_TRUE(std::isnan(value));
    }
}

namespace {

// The value strtod gives in the C locale (the stream's rule for a whole
// token), or nullopt when it does not read the token whole or overflows.
std::optional<double> StrtodValue(const std::string& token) {
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size() || token.empty() || std::isinf(value)) {
        return std::nullopt;
    }
    return value;
}

// The decimal digits of base^exponent, by long multiplication.
std::string PowerDigits(int base, int exponent) {
    std::vector<int> digits = {1};  // least significant first
    for (int i = 0; i < exponent; ++i) {
        int carry = 0;
        for (int& d : digits) {
            const int product = d * base + carry;
            d = product % 10;
            carry = product / 10;
        }
        for (; carry > 0; carry /= 10) {
            digits.push_back(carry % 10);
        }
    }
    std::string text;
    for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
        text += static_cast<char>('0' + *d);
    }
    return text;
}

}  // namespace

// Regression: decimals too small for any double ("2e-324", "1e-400") were
// refused as not numbers, where stream extraction (strtod) reads them as zero
// with their sign. Held against strtod in the C locale at the boundary where
// the result turns from the least subnormal to zero, bit for bit.
TEST(TNumberText, UnderflowReadsAsStrtodInTheCLocale) {
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The exact digits of 2^-1075, the midpoint between 0 and the least
    // subnormal: 5^1075 / 10^1075, its first digit at 10^-324.
    const std::string half = PowerDigits(5, 1075);
    ASSERT_EQ(half.substr(0, 12), "247032822920");
    std::mt19937_64 random(27);
    int zeros = 0, subnormals = 0, deep = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const char* sign = random() % 3 == 0 ? "-" : random() % 2 ? "+" : "";
        std::string token;
        switch (random() % 5) {
            case 0: {
                // The midpoint cut short (below it: zero), whole (a tie: zero,
                // the even neighbour) or with more digits (above it: the least
                // subnormal), in exponent notation.
                std::string digits = half.substr(0, 1 + random() % half.size());
                if (random() % 2) {
                    digits += static_cast<char>('0' + random() % 10);
                }
                token = sign + digits.substr(0, 1) + "." + digits.substr(1) + "e-324";
                break;
            }
            case 1: {
                // The same digits written out in full: 323 zeros after the point.
                std::string digits = half.substr(0, 1 + random() % 40);
                digits += static_cast<char>('0' + random() % 10);
                token = sign + ("0." + std::string(323, '0')) + digits;
                break;
            }
            case 2:
                // A few digits at exponents around the boundary.
                token = sign + std::to_string(1 + random() % 99999) + "e-" +
                        std::to_string(320 + random() % 12);
                break;
            case 3:
                // Far below: hundreds of zeros, or an exponent of many digits.
                token = sign + (random() % 2 ? "0." + std::string(330 + random() % 200, '0') + "7"
                                             : "1e-" + std::string(3 + random() % 28, '9'));
                break;
            default:
                // Leading zeros and a point before the digits, as a writer may pad.
                token = sign + std::string(random() % 4, '0') + "." +
                        std::string(random() % 3, '0') + std::to_string(1 + random() % 999) + "e-" +
                        std::to_string(318 + random() % 12);
                break;
        }
        const std::optional<double> expected = StrtodValue(token);
        ASSERT_TRUE(expected.has_value()) << token;
        double value = 1;
        ASSERT_TRUE(TNumberText::ParseDouble(token.data(), token.data() + token.size(), value))
            << token;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(*expected))
            << token;
        if (value == 0) {
            ++zeros;
            deep += token.size() > 300 || token.find("e-99") != std::string::npos;
        } else {
            ++subnormals;
        }
    }
    // Both sides of the boundary, and the far side, were reached many times.
    EXPECT_GT(zeros, 3000);
    EXPECT_GT(subnormals, 3000);
    EXPECT_GT(deep, 1000);

    // Overflow stays refused, however the digits are written (2^1024 written
    // out rounds to infinity).
    const std::string twoTo1024 = PowerDigits(2, 1024) + ".0";
    for (const std::string& text :
         {std::string("1e999"), std::string("-1e999"), std::string("1e99999999999999999999"),
          std::string("1.7976931348623159e308"), twoTo1024}) {
        SCOPED_TRACE(text);
        double value = 0;
        EXPECT_FALSE(TNumberText::ParseDouble(text.data(), text.data() + text.size(), value));
        EXPECT_FALSE(StrtodValue(text).has_value());
    }
    // Examples with their sign: zero keeps the decimal's sign.
    const std::string tiny = "0." + std::string(400, '0') + "123";
    const struct {
        std::string text;
        double value;
    } cases[] = {{"2e-324", 0.0},
                 {"-2e-324", -0.0},
                 {"+1e-400", 0.0},
                 {"-1e-400", -0.0},
                 {"3e-324", 4.9406564584124654e-324},
                 {tiny, 0.0},
                 {"-" + tiny, -0.0},
                 {"0e-999999", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 1;
        ASSERT_TRUE(TNumberText::ParseDouble(c.text.data(), c.text.data() + c.text.size(), value));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value));
    }
}

namespace {

// Whether ParsePlainFast must take the token: a decimal of from_chars'
// grammar (after one '+'), with or without an exponent, whose significant
// digits (leading zeros left out) are at most 19 and denote M <= 2^53, and
// whose power of ten (the exponent less the digits after the point) lies
// within 22, or M is 0.
bool FastPathTakes(const std::string& token) {
    std::size_t at = token.empty() || (token[0] != '-' && token[0] != '+') ? 0 : 1;
    const std::size_t e = std::min(token.find_first_of("eE"), token.size());
    const std::string mantissa = token.substr(at, e - at);
    const std::size_t point = mantissa.find('.');
    std::string digits = mantissa;
    if (point != std::string::npos) {
        digits.erase(point, 1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    std::int64_t power =
        point == std::string::npos ? 0 : -static_cast<std::int64_t>(mantissa.size() - point - 1);
    if (e != token.size()) {
        std::string exponent = token.substr(e + 1);
        const bool negative = !exponent.empty() && exponent[0] == '-';
        if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) {
            exponent.erase(0, 1);
        }
        if (exponent.empty() || exponent.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size()));
        // Beyond 8 digits, the power is far outside any that is taken.
        const std::int64_t value = exponent.size() > 8 ? 100000000 : std::atoll(exponent.c_str());
        power += negative ? -value : value;
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    std::uint64_t m = 0;
    if (digits.size() > 19 ||
        (!digits.empty() &&
         std::from_chars(digits.data(), digits.data() + digits.size(), m).ec != std::errc()) ||
        m > (std::uint64_t{1} << 53)) {
        return false;
    }
    return m == 0 || (power >= -22 && power <= 22);
}

// A token of any shape near the plain numbers: 1 to 25 bytes, signs, leading
// zeros, 1 to 22 significant digits (15 to 19 often), a point anywhere or
// none, an exponent on a third of them, and now and then a stray byte (the
// neighbours of the digits '/' and ':', a digit with its high bit set, a
// second point or sign, a bare 'e').
std::string RandomNearPlainToken(std::mt19937_64& random) {
    std::string token;
    switch (random() % 10) {
        case 0:
        case 1:
        case 2:
            token = "-";
            break;
        case 3:
            token = random() % 2 ? "+" : "--";
            break;
        default:
            break;
    }
    token.append(random() % 3 == 0 ? random() % 6 : 0, '0');
    const std::size_t significant = random() % 2 ? 15 + random() % 5 : 1 + random() % 22;
    for (std::size_t i = 0; i < significant; ++i) {
        token += static_cast<char>('0' + (i == 0 ? 1 + random() % 9 : random() % 10));
    }
    if (random() % 4 != 0) {
        const std::size_t from = token[0] == '-' || token[0] == '+' ? 1 : 0;
        const std::size_t at = from + random() % (token.size() - from + 1);
        token = token.substr(0, at) + "." + token.substr(at);
    }
    if (token.size() > 25) {
        token.resize(1 + random() % 25);
    }
    if (random() % 3 == 0) {
        // An exponent, mostly near the digits' own power.
        const char* signs[] = {"", "-", "+"};
        token += (random() % 2 ? "e" : "E") + std::string(signs[random() % 3]) +
                 std::string(random() % 4 == 0 ? random() % 3 : 0, '0') +
                 std::to_string(random() % 4 == 0 ? random() % 400 : random() % 30);
    }
    if (random() % 8 == 0) {
        const char stray[] = {'/', ':', '\xb5', '.', '-', 'e', 'x', '+', '\0'};
        token[random() % token.size()] = stray[random() % std::size(stray)];
    }
    return token;
}

}  // namespace

TEST(TNumberText, ParsePlainFastIsFromCharsBitForBit) {
    // Every token the fast path takes has from_chars' value, bit for bit, and
    // it takes exactly the decimals FastPathTakes describes. The token lies in
    // a buffer of its exact size, so that the sanitizers see any read beyond
    // it.
    std::mt19937_64 random(19);
    int taken[40] = {}, long_taken = 0, refused = 0, scaled = 0;
    for (int trial = 0; trial < 1000000; ++trial) {
        const std::string token = RandomNearPlainToken(random);
        const std::vector<char> bytes(token.begin(), token.end());
        const char* first = bytes.data();
        const char* last = first + bytes.size();
        double fast = 0;
        const bool took = TNumberText::ParsePlainFast(first, last, fast);
        ASSERT_EQ(took, FastPathTakes(token)) << token;
        if (!took) {
            ++refused;
            continue;
        }
        double expected = 0;
        const char* from = first + (*first == '+' ? 1 : 0);
        const auto [end, error] = std::from_chars(from, last, expected);
        ASSERT_TRUE(error == std::errc() && end == last) << token;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(expected))
            << token;
        ++taken[std::min<std::size_t>(token.size(), 39)];
        scaled += token.find_first_of("eE+") != std::string::npos;
        long_taken += std::count_if(token.begin(), token.end(),
                                    [](char c) { return c >= '0' && c <= '9'; }) >= 16;
    }
    // Every length the plain paths take was taken, long mantissas and tokens
    // with an exponent or a '+' many times.
    for (std::size_t length = 1; length <= 20; ++length) {
        EXPECT_GT(taken[length], 100) << length;
    }
    EXPECT_GT(long_taken, 10000);
    EXPECT_GT(scaled, 50000);
    EXPECT_GT(refused, 100000);
}

TEST(TNumberText, ParsePlainFastExamples) {
    struct Case {
        const char* token;
        bool taken;
        double value;
    } cases[] = {
        {"0", true, 0.0},
        {"-0", true, -0.0},
        {"674.79", true, 674.79},
        {"-9999", true, -9999},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"-.5", true, -0.5},
        {"0.1", true, 0.1},
        {"12345678", true, 12345678},
        {"1234567.8", true, 1234567.8},
        {"9007199254740992", true, 9007199254740992.0},
        {"0.9007199254740992", true, 0.9007199254740992},
        {"0000000000000000001", true, 1},
        {"-00000000000000000.1", true, -0.1},
        {"9007199254740993", false, 0},
        {"00000000000000000001", true, 1},
        {"123456789012345678901", false, 0},
        {"+5", true, 5},
        {"+.5", true, 0.5},
        {"1e3", true, 1000},
        {"-6.02E+3", true, -6020},
        {"1.5e-3", true, 0.0015},
        {"1e22", true, 1e22},
        {"1e-22", true, 1e-22},
        {"9007199254740992e22", true, 9007199254740992e22},
        {"123456789012345e-22", true, 123456789012345e-22},
        {"10e22", true, 1e23},
        {"0.0000000000000000000000000001e6", true, 1e-22},
        {"-0e999999999999", true, -0.0},
        {"-0.000e-5", true, -0.0},
        {"5.e1", true, 50},
        {"1e23", false, 0},
        {"1e-23", false, 0},
        {"9007199254740993e1", false, 0},
        {"2e-324", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"e5", false, 0},
        {".e5", false, 0},
        {"1e5.", false, 0},
        {"1e5e5", false, 0},
        {"++5", false, 0},
        {"-+5", false, 0},
        {"+-5", false, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {"-.", false, 0},
        {"1.2.3", false, 0},
        {"12345678.9.", false, 0},
        {"--1", false, 0},
        {"1/2", false, 0},
        {"1:2", false, 0},
    };
    for (const Case& c : cases) {
        const std::string token = c.token;
        double value = 42;
        ASSERT_EQ(TNumberText::ParsePlainFast(token.data(), token.data() + token.size(), value),
                  c.taken)
            << c.token;
        if (c.taken) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
                << c.token;
        } else {
            EXPECT_EQ(value, 42) << c.token;
        }
    }
}

namespace {

// A decimal as grids and their writers give them: a sign or none, leading
// zeros, 1 to 17 significant digits (15, 16 and 17 on half of them, zeros
// among them, all zeros now and then), a point anywhere or none, and an
// exponent on two thirds: near the digits' own power, at the subnormal
// boundary and below it (underflow to zero), or far up (overflow).
std::string RandomDecimalToken(std::mt19937_64& random) {
    const char* signs[] = {"", "", "-", "+"};
    std::string token = signs[random() % 4];
    const std::size_t from = token.size();
    token.append(random() % 4 == 0 ? random() % 4 : 0, '0');
    const std::size_t digits = random() % 2 ? 15 + random() % 3 : 1 + random() % 17;
    const bool zeros = random() % 50 == 0;
    for (std::size_t i = 0; i < digits; ++i) {
        token += static_cast<char>('0' + (zeros || random() % 8 == 0 ? 0 : random() % 10));
    }
    if (random() % 4 != 0) {
        token.insert(from + random() % (token.size() - from + 1), 1, '.');
    }
    const char* e = random() % 2 ? "e" : "E";
    const auto exponent = [&](int low, int high) {
        return e + std::to_string(low + static_cast<int>(random() % (high - low + 1)));
    };
    switch (random() % 6) {
        case 0:
        case 1:
            return token;
        case 2:
        case 3:
            return token + exponent(-26, 26);
        case 4:
            return token + exponent(-345, -290);
        default:
            return token + exponent(280, 330);
    }
}

}  // namespace

// The readers' parse (the fast path, else the full rule) of millions of
// decimals against strtod in the C locale, bit for bit: the same tokens
// taken and refused, the same values, -0, subnormals and underflow to zero
// included; then the same tokens through the readers' token walk
// (TCellParse) in each kernel form.
// Regression: an exponent beyond the largest the fast read holds was cut to
// it, and a fraction about as long brought the cut power back within the
// fast range: "0." and 1000004 zeros then "1e1000005" read as 1e-05, not 1.
// (The values are written out: not every C library's strtod reads tokens of
// a megabyte exactly.)
TEST(TNumberText, LongFractionsWithHugeExponentsReadExactly) {
    const struct {
        std::size_t zeros;
        const char* tail;
        double value;
    } cases[] = {{1000004, "1e1000005", 1},
                 {1000000, "5e1000001", 5},
                 {999999, "1e+1000010", 1e10},
                 {1000000, "0e1000001", 0},
                 {999990, "1e999999", 1e8}};
    for (const auto& c : cases) {
        const std::string token = "0." + std::string(c.zeros, '0') + c.tail;
        double value = -1;
        if (!TNumberText::ParsePlainFast(token.data(), token.data() + token.size(), value)) {
            ASSERT_TRUE(TNumberText::ParseDouble(token.data(), token.data() + token.size(), value));
        }
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
            << c.zeros << " zeros, then " << c.tail;
    }
}

TEST(TNumberText, DecimalsReadAsStrtodInEveryKernelForm) {
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::mt19937_64 random(30);
    std::string text;
    std::vector<std::uint64_t> expected;
    int fast = 0, scaled = 0, zeros = 0, negativeZeros = 0, subnormals = 0, refused = 0;
    for (int trial = 0; trial < 2000000; ++trial) {
        const std::string token = RandomDecimalToken(random);
        const std::vector<char> bytes(token.begin(), token.end());  // its exact size
        const char* first = bytes.data();
        const char* last = first + bytes.size();
        const std::optional<double> reference = StrtodValue(token);
        double full = 1, quick = 1;
        const bool took = TNumberText::ParsePlainFast(first, last, quick);
        ASSERT_EQ(TNumberText::ParseDouble(first, last, full), reference.has_value()) << token;
        if (!reference) {
            ASSERT_FALSE(took) << token;
            ++refused;
            continue;
        }
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(*reference);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(full), bits) << token;
        if (took) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(quick), bits) << token;
            ++fast;
            scaled += token.find_first_of("eE") != std::string::npos;
        }
        zeros += *reference == 0;
        negativeZeros += *reference == 0 && std::signbit(*reference);
        subnormals += *reference != 0 && std::fabs(*reference) < DBL_MIN;
        if (expected.size() < 300000) {
            expected.push_back(bits);
            text += token;
            text += trial % 10 == 9 ? "\n" : " ";
        }
    }
    // Each kind was reached many times; the fast path took most of the
    // decimals with a small power of ten, exponents written or not.
    EXPECT_GT(fast, 700000);
    EXPECT_GT(scaled, 250000);
    EXPECT_GT(zeros, 50000);
    EXPECT_GT(negativeZeros, 10000);
    EXPECT_GT(subnormals, 10000);
    EXPECT_GT(refused, 50000);

    ForEachKernelForm([&](TTextKernels::TForm) {
        std::vector<std::uint64_t> values;
        std::int64_t count = static_cast<std::int64_t>(expected.size()) + 1;
        const char* bad;
        const char* badEnd;
        const char* stop = TCellParse::Tokens(
            text.data(), text.data() + text.size(), count, bad, badEnd,
            [&](double value) { values.push_back(std::bit_cast<std::uint64_t>(value)); });
        ASSERT_EQ(bad, nullptr);
        ASSERT_EQ(stop, text.data() + text.size());
        ASSERT_EQ(count, 1);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(values[i], expected[i]) << i;
        }
    });
}

TEST(TNumberText, FormatDoubleWritesWhatThePlainStreamWrites) {
    std::mt19937_64 random(20261211);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -9999,
                                  0.5,
                                  1234.5678,
                                  1e-5,
                                  1e15,
                                  1e16,
                                  123456.5,
                                  999999.5,
                                  9.9999995,
                                  5e-324,
                                  1.7976931348623157e308,
                                  -2.2250738585072014e-308,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 2000; ++i) {
        values.push_back(std::bit_cast<double>(random()));                           // any bits
        values.push_back(static_cast<double>(static_cast<std::int32_t>(random())));  // integers
        values.push_back(std::round(std::ldexp(static_cast<double>(random() % 100000000), -10)) /
                         100);
    }
    for (int precision : {0, 1, 6, 15, 17, 25, -1}) {
        std::ostringstream stream;
        stream.precision(precision);
        ASSERT_TRUE(TNumberText::IsPlainFormat(stream));
        for (double value : values) {
            std::ostringstream expected;
            expected.precision(precision);
            if (std::isfinite(value)) {
                expected << value;
            } else {
                expected << NonFiniteText(value);
            }
            const int digits = TNumberText::Precision(stream);
            std::string actual(TNumberText::Room(digits), '\0');
            actual.resize(static_cast<std::size_t>(
                TNumberText::FormatDouble(actual.data(), value, digits) - actual.data()));
            ASSERT_EQ(actual, expected.str()) << "precision " << precision;
        }
    }
}

TEST(TNumberText, SpecialStreamFormatsAreNotPlain) {
    std::ostringstream fixed, showpos, width, upper;
    fixed << std::fixed;
    showpos << std::showpos;
    width.width(8);
    upper << std::uppercase;
    for (const std::ostringstream* s : {&fixed, &showpos, &width, &upper}) {
        EXPECT_FALSE(TNumberText::IsPlainFormat(*s));
    }
}

// The exact rule against its plain statement: printf at 15, 16 and 17 digits,
// the first that strtod reads back as the same bits.
TEST(TNumberText, FormatExactWritesTheFewestDigitsThatReadBack) {
    const auto reference = [](double value) {
        if (!std::isfinite(value)) {
            return NonFiniteText(value);
        }
        char text[64];
        for (int precision = 15; precision <= 17; ++precision) {
            std::snprintf(text, sizeof text, "%.*g", precision, value);
            if (precision == 17 || std::strtod(text, nullptr) == value) {
                break;
            }
        }
        return std::string(text);
    };
    const auto exact = [](double value) {
        char text[TNumberText::kExactRoom];
        return std::string(text, TNumberText::FormatExact(text, value));
    };
    const struct {
        double MbrDblValue;
        const char* MbrText;
    } cases[] = {{674.79, "674.79"},
                 {4380220, "4380220"},
                 {1721.0031195746528283, "1721.0031195746528"},
                 {0.1 + 0.2, "0.30000000000000004"},
                 {0.008333333333333333, "0.008333333333333333"},
                 {-9999, "-9999"},
                 {-0.0, "-0"},
                 {1e100, "1e+100"},
                 {5e-324, "4.94065645841247e-324"}};
    for (const auto& c : cases) {
        EXPECT_EQ(exact(c.MbrDblValue), c.MbrText);
        EXPECT_EQ(exact(c.MbrDblValue), reference(c.MbrDblValue));
    }
    std::mt19937_64 random(20261212);
    for (int i = 0; i < 20000; ++i) {
        const double any = std::bit_cast<double>(random());
        const double decimal =
            static_cast<double>(static_cast<std::int64_t>(random() % 2000000000) - 1000000000) /
            std::pow(10.0, static_cast<double>(random() % 12));
        for (double value : {any, decimal, std::nextafter(decimal, 1e300)}) {
            const std::string text = exact(value);
            ASSERT_EQ(text, reference(value)) << std::bit_cast<std::uint64_t>(value);
            if (!std::isnan(value)) {
                ASSERT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)),
                          std::bit_cast<std::uint64_t>(value));
            }
        }
    }
}
