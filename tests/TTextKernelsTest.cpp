// TTextKernels: every form of every kernel keeps the contract of the scalar rule.
#include "numbers/TTextKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace gridsnip::detail;

namespace {

bool IsSpaceByDefinition(char c) {
    return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr;
}

// The tokens of [p, end) by the definition, one byte at a time, at most `count`.
struct TTokenWalk {
    std::vector<std::string> MbrVecTokens;
    const char* MbrPtrStop;
};

TTokenWalk WalkTokens(const char* p, const char* end, std::int64_t count) {
    TTokenWalk walk{{}, p};
    while (static_cast<std::int64_t>(walk.MbrVecTokens.size()) < count) {
        while (p != end && IsSpaceByDefinition(*p))
            ++p;
        if (p == end) {
            walk.MbrPtrStop = end;
            break;
        }
        const char* token = p;
        while (p != end && !IsSpaceByDefinition(*p))
            ++p;
        walk.MbrVecTokens.emplace_back(token, p);
        walk.MbrPtrStop = p;
    }
    return walk;
}

// `before`, then `length` copies of `c`, then `after`.
std::string Repeated(const char* before, std::size_t length, char c, const char* after) {
    std::string run(before);
    run.append(length, c);
    return run.append(after);
}

// Where SkipPlain must stop on [p, end) with `count`, by the plain rule token
// by token (IsPlainNumber), and the count it must leave. Every token the rule
// takes is also a whole number to std::from_chars.
struct TPlainStop {
    const char* MbrPtrStop;
    std::int64_t MbrLngLeft;
};

TPlainStop PlainStop(const char* p, const char* end, std::int64_t count) {
    while (count > 0) {
        while (p != end && IsSpaceByDefinition(*p))
            ++p;
        if (p == end) {
            return {end, count};
        }
        const char* token = p;
        while (p != end && !IsSpaceByDefinition(*p))
            ++p;
        if (!TTextKernels::IsPlainNumber(token, p)) {
            return {token, count};
        }
        double value;
        const auto [last, error] = std::from_chars(token, p, value);
        EXPECT_TRUE(last == p && error == std::errc()) << std::string(token, p);
        --count;
    }
    return {p, 0};
}

// The forms this build should have on this processor, from the scalar one
// to the widest: on x86-64 each needs what the one before it needs, as cpuid
// reports it; every aarch64 processor has NEON.
std::vector<TTextKernels::TForm> ExpectedForms() {
    using TForm = TTextKernels::TForm;
#if defined(GRIDSNIP_SCALAR_KERNELS)
    return {TForm::kScalar};
#elif defined(__x86_64__)
    __builtin_cpu_init();
    std::vector<TForm> forms{TForm::kScalar, TForm::kSse2};
    if (__builtin_cpu_supports("popcnt")) {
        forms.push_back(TForm::kSse2Popcnt);
        if (__builtin_cpu_supports("avx2")) {
            forms.push_back(TForm::kAvx2);
            if (__builtin_cpu_supports("avx512bw")) {
                forms.push_back(TForm::kAvx512);
            }
        }
    }
    return forms;
#elif defined(__aarch64__)
    return {TForm::kScalar, TForm::kNeon};
#else
    return {TForm::kScalar};
#endif
}

}  // namespace

TEST(TTextKernels, FormsCanBeForcedWhereTheBuildHasThem) {
    EXPECT_EQ(TTextKernels::Form(), RunKernelForm());
    const std::vector<TTextKernels::TForm> expected = ExpectedForms();
    EXPECT_EQ(TTextKernels::Best(), expected.back());
    for (const TKernelFormName& form : kKernelForms) {
        const bool has =
            std::find(expected.begin(), expected.end(), form.MbrForm) != expected.end();
        EXPECT_EQ(TTextKernels::Has(form.MbrForm), has) << form.MbrName;
        const TTextKernels::TForm before = TTextKernels::Form();
        EXPECT_EQ(TTextKernels::Use(form.MbrForm), has) << form.MbrName;
        EXPECT_EQ(TTextKernels::Form(), has ? form.MbrForm : before) << form.MbrName;
        // The table in use is the form's, with block masks in every form but
        // the scalar one.
        EXPECT_EQ(TTextKernels::Kernels().MbrForm, TTextKernels::Form());
        EXPECT_EQ(TTextKernels::Kernels().Classify64 == nullptr,
                  TTextKernels::Form() == TTextKernels::TForm::kScalar);
    }
    ASSERT_TRUE(TTextKernels::Use(RunKernelForm()));
}

TEST(TTextKernels, ByteClassesOfEveryByte) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(TTextKernels::IsSpace(c), IsSpaceByDefinition(c)) << b;
        EXPECT_EQ(TTextKernels::IsDigit(c), b >= '0' && b <= '9') << b;
    }
    // Every byte value at every place of a 64-byte block, among bytes of
    // every class, in each form's block masks.
    const std::string filler = "7 a.-\t9x\r";
    ForEachKernelForm([&](TTextKernels::TForm) {
        const TTextKernels::TTable& kernels = TTextKernels::Kernels();
        if (kernels.Classify64 == nullptr) {
            return;  // the scalar form has no block masks
        }
        for (int b = 0; b < 256; ++b) {
            for (int at = 0; at < 64; ++at) {
                char block[64];
                for (int i = 0; i < 64; ++i)
                    block[i] = filler[static_cast<std::size_t>(i * 7 + b) % filler.size()];
                block[at] = static_cast<char>(b);
                TTextKernels::TClasses expected{0, 0, 0, 0, 0, 0};
                for (int i = 0; i < 64; ++i) {
                    const std::uint64_t bit = std::uint64_t{1} << i;
                    expected.MbrSpace |= TTextKernels::IsSpace(block[i]) ? bit : 0;
                    expected.MbrDigit |= TTextKernels::IsDigit(block[i]) ? bit : 0;
                    expected.MbrPoint |= block[i] == '.' ? bit : 0;
                    expected.MbrMinus |= block[i] == '-' ? bit : 0;
                    expected.MbrZero |= block[i] == '0' ? bit : 0;
                    expected.MbrBlank |= block[i] == ' ' ? bit : 0;
                }
                const TTextKernels::TClasses all = kernels.Classify64(block);
                ASSERT_EQ(all.MbrSpace, expected.MbrSpace) << b << " at " << at;
                ASSERT_EQ(all.MbrDigit, expected.MbrDigit) << b << " at " << at;
                ASSERT_EQ(all.MbrPoint, expected.MbrPoint) << b << " at " << at;
                ASSERT_EQ(all.MbrMinus, expected.MbrMinus) << b << " at " << at;
                ASSERT_EQ(all.MbrZero, expected.MbrZero) << b << " at " << at;
                ASSERT_EQ(all.MbrBlank, expected.MbrBlank) << b << " at " << at;
                ASSERT_EQ(kernels.SpaceMask64(block), expected.MbrSpace);
                const int shift = at / 16 * 16;
                const TTextKernels::TClasses part = kernels.Classify16(block + shift);
                ASSERT_EQ(part.MbrSpace, (expected.MbrSpace >> shift) & 0xffff);
                ASSERT_EQ(part.MbrDigit, (expected.MbrDigit >> shift) & 0xffff);
                ASSERT_EQ(part.MbrPoint, (expected.MbrPoint >> shift) & 0xffff);
                ASSERT_EQ(part.MbrMinus, (expected.MbrMinus >> shift) & 0xffff);
                ASSERT_EQ(part.MbrZero, (expected.MbrZero >> shift) & 0xffff);
                ASSERT_EQ(part.MbrBlank, (expected.MbrBlank >> shift) & 0xffff);
            }
        }
    });
}

TEST(TTextKernels, TokenEndsAgreeWithTheDefinition) {
    // Runs of white space and of token bytes of 0 to 40 bytes, so that the
    // 16-byte forms meet every offset; the bytes sit in a buffer of their exact
    // size, so that the sanitizers see any read beyond it.
    const std::string spaces = " \t\n\v\f\r";
    const std::string others = "09.-ax+\x80\xff";
    ForEachKernelForm([&](TTextKernels::TForm) {
        std::mt19937 random(21);
        for (int trial = 0; trial < 20000; ++trial) {
            std::string text;
            while (text.size() < 1 + random() % 120) {
                const std::string& from = random() % 2 ? spaces : others;
                text.append(random() % 40, from[random() % from.size()]);
            }
            const std::vector<char> bytes(text.begin(), text.end());
            const char* data = bytes.data();
            const std::size_t a = random() % (bytes.size() + 1);
            const std::size_t b = random() % 2 ? bytes.size() : random() % (bytes.size() + 1);
            const char* first = data + std::min(a, b);
            const char* end = data + std::max(a, b);
            ASSERT_EQ(TTextKernels::SkipSpace(first, end),
                      std::find_if_not(first, end, IsSpaceByDefinition))
                << text;
            ASSERT_EQ(TTextKernels::FindSpace(first, end),
                      std::find_if(first, end, IsSpaceByDefinition))
                << text;
            const char* after = end;
            while (after != first && !IsSpaceByDefinition(after[-1]))
                --after;
            ASSERT_EQ(TTextKernels::AfterLastSpace(first, end), after) << text;
        }
    });
}

TEST(TTextKernels, SkipPlainStopsWhereThePlainRuleStops) {
    // Runs of tokens, mostly plain numbers, with odd ones and separators of
    // every kind, cut at every length and skipped with every count: each form
    // stops at the same byte with the same count left as the plain rule
    // (IsPlainNumber, token by token).
    const std::string odd[] = {"-",     ".",
                               "1.2.3", "--1",
                               "1-2",   "-.",
                               ".-1",   "5e3",
                               "nan",   "+5",
                               "..5",   "-5.",
                               ".5",    "1..",
                               "x",     "12-",
                               "0.",    "-.5",
                               "1e999", "inf",
                               "5.-",   std::string(70, '7')};
    const std::string separators[] = {" ", "  ", "\n", "\r\n", "\t", " \n ", "\v\f"};
    ForEachKernelForm([&](TTextKernels::TForm) {
        std::mt19937 random(3);
        for (int trial = 0; trial < 20000; ++trial) {
            std::string text;
            const int tokens = 1 + static_cast<int>(random() % 60);
            for (int i = 0; i < tokens; ++i) {
                if (random() % 25 == 0) {
                    text += odd[random() % std::size(odd)];
                } else {
                    text += RandomPlainToken(random);
                }
                text += separators[random() % std::size(separators)];
            }
            const std::int64_t wanted = static_cast<std::int64_t>(random() % 70);
            const char* first = text.data();
            const char* end = first + text.size();
            std::int64_t left = wanted;
            const char* stop = TTextKernels::SkipPlain(first, end, left);
            const TPlainStop expected = PlainStop(first, end, wanted);
            ASSERT_EQ(stop - first, expected.MbrPtrStop - first) << text << " / " << wanted;
            ASSERT_EQ(left, expected.MbrLngLeft) << text;
        }
    });
}

TEST(TTextKernels, SkipPlainAgreesAcrossBlockEdges) {
    // The block forms judge 64 bytes at a time and carry what a token has
    // shown so far (a point, no digit yet, white space before it) into the
    // next block. Here a token that is not plain, or a long one, starts at
    // every byte near a block edge, among plain tokens and runs of white space
    // of every kind (some longer than a block), and the run is skipped with
    // every count: each form stops where the plain rule stops.
    const std::string odd[] = {"-",
                               ".",
                               "-.",
                               "1.2.3",
                               "1..2",
                               "12.5.",
                               ".5.",
                               "5-",
                               "--5",
                               "-5-",
                               "1e5",
                               "-1E-5",
                               "+5",
                               "7x",
                               "1.5",
                               "-.5",
                               "-7",
                               std::string(63, '1'),
                               std::string(64, '2'),
                               Repeated("-1.", 124, '3', ""),
                               Repeated("1.", 70, '3', ".5"),
                               Repeated("-", 70, '4', "-"),
                               std::string(300, '5'),
                               std::string(301, '6'),
                               Repeated("1", 200, '7', "x")};
    const std::string spaces = " \t\n\v\f\r";
    auto blank = [&](std::mt19937& random, std::size_t length) {
        std::string run;
        for (std::size_t i = 0; i < length; ++i)
            run += spaces[random() % spaces.size()];
        return run;
    };
    // Mostly one to three bytes; one run in eight of up to 130.
    auto runLength = [](std::mt19937& random) -> std::size_t {
        return random() % 8 == 0 ? 1 + random() % 130 : 1 + random() % 3;
    };
    ForEachKernelForm([&](TTextKernels::TForm) {
        std::mt19937 random(64);
        for (int trial = 0; trial < 20000; ++trial) {
            const std::string& token = odd[static_cast<std::size_t>(trial) % std::size(odd)];
            // The token starts up to its length before an edge, or just after it.
            const std::size_t edge = 64 * (1 + random() % 3);
            const std::size_t at = edge + 2 - std::min(edge, 1 + random() % (token.size() + 3));
            std::string text;
            while (text.size() + 8 < at) {
                text += RandomPlainToken(random);
                text += blank(random, std::min(at - text.size(), runLength(random)));
            }
            text += blank(random, at - text.size());
            text += token;
            while (text.size() < at + token.size() + 200) {
                text += blank(random, runLength(random));
                text += RandomPlainToken(random);
            }
            if (random() % 2)
                text += blank(random, 1);
            const std::vector<char> bytes(text.begin(), text.end());
            const char* first = bytes.data();
            const char* end = first + bytes.size();
            const std::int64_t wanted = static_cast<std::int64_t>(random() % 80);
            std::int64_t left = wanted;
            const char* stop = TTextKernels::SkipPlain(first, end, left);
            const TPlainStop expected = PlainStop(first, end, wanted);
            ASSERT_EQ(stop - first, expected.MbrPtrStop - first) << text << " / " << wanted;
            ASSERT_EQ(left, expected.MbrLngLeft) << text << " / " << wanted;
        }
    });
}

TEST(TTextKernels, IsPlainNumberExamples) {
    struct Case {
        const char* token;
        bool plain;
    } cases[] = {{"0", true},    {"-9999", true},  {"674.79", true}, {".5", true},   {"5.", true},
                 {"-.5", true},  {"007", true},    {"", false},      {"-", false},   {".", false},
                 {"-.", false},  {"1.2.3", false}, {"+5", false},    {"1e3", false}, {"--1", false},
                 {"1-2", false}, {"nan", false},   {"1,5", false},   {"5 ", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(TTextKernels::IsPlainNumber(c.token, c.token + std::strlen(c.token)), c.plain)
            << c.token;
    }
    // Long plain tokens are still numbers; a 301-character one is not plain.
    const std::string longest = "1" + std::string(299, '0');
    EXPECT_TRUE(TTextKernels::IsPlainNumber(longest.data(), longest.data() + longest.size()));
    const std::string tooLong = longest + "0";
    EXPECT_FALSE(TTextKernels::IsPlainNumber(tooLong.data(), tooLong.data() + tooLong.size()));
}

TEST(TTextKernels, TokensSplitsAtWhiteSpaceAsTheDefinitionDoes) {
    // Tokens of 1 to 80 bytes (some longer than the 64-byte masks) between
    // separators of every kind, cut at every length and taken with every count.
    const std::string separators[] = {" ", "  ", "\n", "\r\n", "\t", " \n ", "\v\f"};
    ForEachKernelForm([&](TTextKernels::TForm) {
        std::mt19937 random(8);
        for (int trial = 0; trial < 20000; ++trial) {
            std::string text;
            const int tokens = 1 + static_cast<int>(random() % 40);
            for (int i = 0; i < tokens; ++i) {
                text += std::string(1 + random() % (random() % 10 == 0 ? 80 : 9),
                                    static_cast<char>('a' + random() % 26));
                text += separators[random() % std::size(separators)];
            }
            text.resize(random() % (text.size() + 1));
            const std::int64_t wanted = static_cast<std::int64_t>(random() % 50);
            const char* first = text.data();
            const char* end = first + text.size();
            std::vector<std::string> found;
            std::int64_t left = wanted;
            const char* stop = TTextKernels::Tokens(
                first, end, left, [&](const char* a, const char* b) { found.emplace_back(a, b); });
            const TTokenWalk expected = WalkTokens(first, end, wanted);
            ASSERT_EQ(found, expected.MbrVecTokens) << text;
            ASSERT_EQ(left, wanted - static_cast<std::int64_t>(expected.MbrVecTokens.size()));
            ASSERT_EQ(stop - first, expected.MbrPtrStop - first) << text;
        }
    });
}
