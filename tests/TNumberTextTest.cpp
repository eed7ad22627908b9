// TNumberText: which tokens are numbers, and formatting identical to the stream's.
#include "numbers/TNumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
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

// Whether ParsePlainFast must take the token: a plain number whose digits,
// the point left out, are at most 19 and denote at most 2^53.
bool FastPathTakes(const std::string& token) {
    if (!TTextKernels::IsPlainNumber(token.data(), token.data() + token.size())) {
        return false;
    }
    std::string digits;
    for (char c : token) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    std::uint64_t mantissa = 0;
    return digits.size() <= 19 &&
           std::from_chars(digits.data(), digits.data() + digits.size(), mantissa).ec ==
               std::errc() &&
           mantissa <= (std::uint64_t{1} << 53);
}

// A token of any shape near the plain numbers: 1 to 25 bytes, signs, leading
// zeros, 1 to 22 significant digits (15 to 19 often), a point anywhere or
// none, and now and then a stray byte (the neighbours of the digits '/' and
// ':', a digit with its high bit set, a second point or sign, an exponent).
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
    if (random() % 8 == 0) {
        const char stray[] = {'/', ':', '\xb5', '.', '-', 'e', 'x', '\0'};
        token[random() % token.size()] = stray[random() % std::size(stray)];
    }
    if (token.size() > 25) {
        token.resize(1 + random() % 25);
    }
    return token;
}

}  // namespace

TEST(TNumberText, ParsePlainFastIsFromCharsBitForBit) {
    // Every token the fast path takes has from_chars' value, bit for bit, and
    // it takes exactly the plain numbers of at most 19 digits below 2^53. The
    // token lies in a buffer of its exact size, so that the sanitizers see any
    // read beyond it.
    std::mt19937_64 random(19);
    int taken[26] = {}, long_taken = 0, refused = 0;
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
        const auto [end, error] = std::from_chars(first, last, expected);
        ASSERT_TRUE(error == std::errc() && end == last) << token;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(expected))
            << token;
        ++taken[token.size()];
        long_taken += std::count_if(token.begin(), token.end(),
                                    [](char c) { return c >= '0' && c <= '9'; }) >= 16;
    }
    // Every length the fast path can take was taken, long mantissas many times.
    for (std::size_t length = 1; length <= 20; ++length) {
        EXPECT_GT(taken[length], 100) << length;
    }
    EXPECT_GT(long_taken, 10000);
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
        {"00000000000000000001", false, 0},
        {"123456789012345678901", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {"-.", false, 0},
        {"+5", false, 0},
        {"1.2.3", false, 0},
        {"12345678.9.", false, 0},
        {"1e3", false, 0},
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
