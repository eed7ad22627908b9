// TTokenText: a token is copied only when it is what the exact rule writes; the result is the
// rule's.
#include "numbers/TTokenText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "TestSupport.h"
#include "numbers/TNumberText.h"
#include "numbers/TTextKernels.h"

using namespace gridsnip::detail;

namespace {

// The token at the start of `token + tail` written alone by WriteRun, the
// command's row loop: its text without the blank WriteRun puts after it, or
// "<bad>" when WriteRun refuses it as no number.
std::string WriteOne(const std::string& token, const std::string& tail = "") {
    const std::string text = token + tail;
    const char* first = text.data();
    const char* safe = first + text.size();
    char out[TTokenText::kRoom + 2];
    char* to = out;
    std::int64_t count = 1;
    const char* bad;
    const char* badEnd;
    const char* stop = TTokenText::WriteRun(first, safe, count, to, out + sizeof out, bad, badEnd);
    if (bad != nullptr) {
        EXPECT_TRUE(bad == first && badEnd == first + token.size() && count == 1 && to == out)
            << token;
        return "<bad>";
    }
    EXPECT_TRUE(stop == first + token.size() && count == 0 && to > out && to[-1] == ' ') << token;
    return std::string(out, static_cast<std::size_t>(to - 1 - out));
}

std::string Exact(double value) {
    char text[TNumberText::kExactRoom];
    return std::string(text, TNumberText::FormatExact(text, value));
}

// A token of any shape: decimals as printf writes them at every precision and
// in fixed notation with any number of decimals, and strings of number
// characters (signs, points, exponents, leading and trailing zeros).
std::string RandomToken(std::mt19937_64& random) {
    char text[64];
    const double magnitudes[] = {1e-7, 1e-4, 0.01, 1, 100, 1e4, 1e9, 1e14, 1e15, 1e17};
    const double value =
        std::uniform_real_distribution<double>(-1, 1)(random) * magnitudes[random() % 10];
    switch (random() % 4) {
        case 0:
            std::snprintf(text, sizeof text, "%.*g", static_cast<int>(1 + random() % 17), value);
            return text;
        case 1:
            std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 12), value);
            return text;
        case 2: {
            // A short decimal, as grids hold them.
            std::snprintf(
                text, sizeof text, "%.*f", static_cast<int>(random() % 4),
                static_cast<double>(static_cast<long>(random() % 2000001) - 1000000) / 100);
            return text;
        }
        default: {
            const std::string alphabet = "0123456789000..--+eE";
            std::string token;
            const int length = 1 + static_cast<int>(random() % 20);
            for (int i = 0; i < length; ++i)
                token += alphabet[random() % alphabet.size()];
            return token;
        }
    }
}

}  // namespace

TEST(TTokenText, WritesWhatTheExactRuleWritesAndCopiesOnlyThatText) {
    ForEachKernelForm([&](TTextKernels::TForm) {
        std::mt19937_64 random(15);
        int copied = 0, converted = 0;
        for (int trial = 0; trial < 300000; ++trial) {
            const std::string token = RandomToken(random);
            const char* first = token.data();
            const char* last = first + token.size();
            char out[TTokenText::kRoom];
            // The hot loop's one-pass form agrees with IsExact and copies the
            // token, both where the token ends its bytes and where white space
            // and more bytes follow it (the form that takes 16 bytes at once).
            if (!TTextKernels::IsSpace(*first)) {
                const std::string padded = token + " 12345678901234567890";
                for (const char* limit : {last, padded.data() + padded.size()}) {
                    const char* from = limit == last ? first : padded.data();
                    char* copyEnd = nullptr;
                    ASSERT_EQ(TTokenText::CopyExact(from, limit, out, copyEnd) - from, last - first)
                        << token;
                    ASSERT_EQ(copyEnd != nullptr, TTokenText::IsExact(first, last)) << token;
                    if (copyEnd != nullptr) {
                        ASSERT_EQ(std::string(static_cast<const char*>(out),
                                              static_cast<const char*>(copyEnd)),
                                  token);
                    }
                }
            }
            // Written alone, and followed by more bytes (where the SSE2 form
            // copies 16 bytes at once).
            const std::string written = WriteOne(token);
            ASSERT_EQ(WriteOne(token, " 12345678901234567890"), written) << token;
            double value;
            if (!TNumberText::ParseDouble(first, last, value)) {
                ASSERT_EQ(written, "<bad>") << token;
                ASSERT_FALSE(TTokenText::IsExact(first, last)) << token;
                continue;
            }
            ASSERT_EQ(written, Exact(value)) << token;
            if (TTokenText::IsExact(first, last)) {
                ASSERT_EQ(token, Exact(value)) << token;
                ++copied;
            } else {
                ++converted;
            }
        }
        // Both ways were taken many times.
        EXPECT_GT(copied, 50000);
        EXPECT_GT(converted, 50000);
    });
}

TEST(TTokenText, Examples) {
    struct Case {
        const char* token;
        bool exact;
        const char* written;
    } cases[] = {
        {"674.79", true, "674.79"},
        {"-9999", true, "-9999"},
        {"0.5", true, "0.5"},
        {"0", true, "0"},
        {"-0", true, "-0"},
        {"4380220", true, "4380220"},
        {"0.0001", true, "0.0001"},
        {"100000000000000", true, "100000000000000"},
        {"1721.0031195746528283", false, "1721.0031195746528"},
        {"0.30000000000000004", false, "0.30000000000000004"},
        {"0.008333333333333333", false, "0.008333333333333333"},
        {"1000000000000000", false, "1e+15"},
        {"0.00001", false, "1e-05"},
        {"674.790", false, "674.79"},
        {"0674.79", false, "674.79"},
        {"+5", false, "5"},
        {".5", false, "0.5"},
        {"5.", false, "5"},
        {"1e3", false, "1000"},
        {"-0.0", false, "-0"},
        {"nan", false, "nan"},
    };
    for (const Case& c : cases) {
        const char* last = c.token + std::char_traits<char>::length(c.token);
        EXPECT_EQ(TTokenText::IsExact(c.token, last), c.exact) << c.token;
        EXPECT_EQ(WriteOne(c.token), c.written) << c.token;
        EXPECT_EQ(WriteOne(c.token, "\n-9999 674.79 0.5"), c.written) << c.token;
    }
}

TEST(TTokenText, RunsCopiedAsOneBlockAreWhatTheRuleWritesTokenByToken) {
    // Rows of tokens of every shape, mostly short exact ones between single
    // blanks (the runs the SIMD forms copy 64 bytes at a time), now and then
    // another separator, a token that is not exact, not a number or too long,
    // written with every count, a piece of room at a time: each form writes
    // what the scalar form writes token by token, stops at the same byte with
    // the same count left, and reports the same bad token.
    const std::string separators[] = {" ", " ", " ", " ", " ", " ", "  ", "\n", "\t", "\r\n"};
    const std::string odd[] = {"05",
                               "1.50",
                               "5.",
                               ".5",
                               "-.5",
                               "-",
                               "0.00001",
                               "1,5",
                               "--1",
                               "1e3",
                               "1.2.3",
                               "-0",
                               "0.0001",
                               "123456789012345",
                               "1234567890123456",
                               "0.00012345678901",
                               "0.0"};
    std::mt19937_64 random(31);
    for (int trial = 0; trial < 20000; ++trial) {
        std::string text;
        const int tokens = 1 + static_cast<int>(random() % 80);
        for (int i = 0; i < tokens; ++i) {
            if (random() % 12 == 0) {
                text += odd[random() % std::size(odd)];
            } else {
                text += std::to_string(static_cast<long>(random() % 200001) - 100000);
                const int decimals = static_cast<int>(random() % 4);
                if (decimals > 0) {
                    text += '.';
                    text += static_cast<char>('1' + random() % 9);
                    for (int d = 1; d < decimals; ++d) {
                        text += static_cast<char>('0' + random() % 10);
                    }
                }
            }
            text += separators[random() % std::size(separators)];
        }
        text.resize(text.size() - random() % 2);  // now and then no blank at the end
        const std::vector<char> bytes(text.begin(), text.end());
        const std::int64_t wanted = 1 + static_cast<std::int64_t>(random() % 90);
        const std::size_t room = TTokenText::kRoom + 1 + random() % 400;
        struct TWritten {
            std::string MbrText;
            std::ptrdiff_t MbrStop, MbrBad;
            std::int64_t MbrLeft;
            bool operator==(const TWritten&) const = default;
            std::string Show() const {
                return "'" + MbrText + "' stop " + std::to_string(MbrStop) + " bad " +
                       std::to_string(MbrBad) + " left " + std::to_string(MbrLeft);
            }
        };
        // As the command's sink calls it: again with fresh room until the
        // count is done, the bytes end or a token is bad.
        const auto write = [&] {
            TWritten all{"", 0, -1, wanted};
            const char* p = bytes.data();
            const char* safe = p + bytes.size();
            while (all.MbrLeft > 0 && p != safe) {
                std::vector<char> out(room);
                char* to = out.data();
                const char* bad;
                const char* badEnd;
                p = TTokenText::WriteRun(p, safe, all.MbrLeft, to, out.data() + room, bad, badEnd);
                all.MbrText.append(out.data(), to);
                if (bad != nullptr) {
                    all.MbrBad = bad - bytes.data();
                    EXPECT_EQ(p, bad);
                    break;
                }
            }
            all.MbrStop = p - bytes.data();
            return all;
        };
        ASSERT_TRUE(TTextKernels::Use(TTextKernels::TForm::kScalar));
        const TWritten expected = write();
        ForEachKernelForm([&](TTextKernels::TForm) {
            ASSERT_EQ(write().Show(), expected.Show()) << "'" << text << "' " << wanted;
        });
    }
}
