// TARCGISScanner: the fast token checks agree with the full number rule, and the stream
// forms read the body block-wise as the rule reads it token by token.
#include "files/TARCGISScanner.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gridsnip/files/TARCGISFileTools.h>
#include <gridsnip/grid/TGridError.h>
#include "TCropReference.h"
#include "TestSupport.h"
#include "numbers/TNumberText.h"
#include "numbers/TTextKernels.h"

using namespace gridsnip::detail;

TEST(TARCGISScanner, FastChecksAgreeWithTheFullRuleOnRandomTokens) {
    std::mt19937 random(11);
    const std::string alphabet = "0123456789000111..--+eEnaifx";
    for (int trial = 0; trial < 200000; ++trial) {
        std::string token;
        const int length = 1 + static_cast<int>(random() % 9);
        for (int i = 0; i < length; ++i)
            token += alphabet[random() % alphabet.size()];
        const char* first = token.data();
        const char* last = first + token.size();
        double full = 0;
        const bool valid = TNumberText::ParseDouble(first, last, full);
        if (TTextKernels::IsPlainNumber(first, last)) {
            ASSERT_TRUE(valid) << token;
        }
        double fast = 0;
        if (TNumberText::ParsePlainFast(first, last, fast)) {
            ASSERT_TRUE(valid) << token;
            ASSERT_EQ(std::signbit(fast), std::signbit(full)) << token;
            ASSERT_EQ(fast, full) << token;
        }
    }
}

TEST(TARCGISScanner, FastParseIsExactOnDecimalsOfEveryLength) {
    std::mt19937_64 random(5);
    for (int trial = 0; trial < 200000; ++trial) {
        const int digits = 1 + static_cast<int>(random() % 17);
        std::string token = random() % 2 ? "-" : "";
        for (int i = 0; i < digits; ++i)
            token += static_cast<char>('0' + random() % 10);
        const auto point = random() % (static_cast<unsigned>(digits) + 1);
        token.insert(token.begin() + static_cast<std::ptrdiff_t>(token.size() - point), '.');
        double fast = 0, full = 0;
        const char* first = token.data();
        const char* last = first + token.size();
        ASSERT_TRUE(TTextKernels::IsPlainNumber(first, last)) << token;
        ASSERT_TRUE(TNumberText::ParseDouble(first, last, full)) << token;
        if (TNumberText::ParsePlainFast(first, last, fast)) {
            ASSERT_EQ(fast, full) << token;
        }
    }
    // Long plain tokens are still numbers, and a 301-character one takes the full rule.
    const std::string longest = "1" + std::string(299, '0');
    EXPECT_TRUE(TTextKernels::IsPlainNumber(longest.data(), longest.data() + longest.size()));
    const std::string tooLong = longest + "0";
    EXPECT_FALSE(TTextKernels::IsPlainNumber(tooLong.data(), tooLong.data() + tooLong.size()));
}

TEST(TARCGISScanner, UnbufferedStreamsKeepTheirPosition) {
    // A stream buffer without a get area is read one peeked character at a time.
    struct Unbuffered : std::streambuf {
        std::string text;
        std::size_t at = 0;
        int_type underflow() override { return at < text.size() ? text[at] : traits_type::eof(); }
        int_type uflow() override { return at < text.size() ? text[at++] : traits_type::eof(); }
    } buffer;
    buffer.text = "ncols 2 nrows 1 xllcorner 0 yllcorner 0 cellsize 1 NODATA_value -1 5 6 rest";
    std::istream in(&buffer);
    const std::unique_ptr<TMap> map(TARCGISFileTools::LoadARCGISFile(in));
    EXPECT_EQ(map->MbrVecValues, (std::vector<std::vector<double>>{{5, 6}}));
    EXPECT_EQ(buffer.text.substr(buffer.at), " rest");
}

namespace {

// The message the full rule gives for the first bad token, or "".
std::string FirstBadToken(const std::vector<std::string>& tokens, int columns) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        double v;
        const std::string& t = tokens[i];
        if (!TNumberText::ParseDouble(t.data(), t.data() + t.size(), v)) {
            return "File format error: value '" + t.substr(0, 32) + "' at column " +
                   std::to_string(i % static_cast<std::size_t>(columns)) + ", row " +
                   std::to_string(i / static_cast<std::size_t>(columns)) +
                   " is not a number in TARCGISFileTools::LoadARCGISFile";
        }
    }
    return "";
}

}  // namespace

// The stream loads walk the body with the token reader a block at a time:
// every token at every offset of a block, whole or cut by the block's end, is
// judged as the plain rule judges it token by token.
TEST(TARCGISScanner, BlockScansAgreeWithTheRuleTokenByToken) {
    ForEachKernelForm([&](TTextKernels::TForm) {
        // Long bodies, so that the block-wise paths see every kind of token at every
        // offset; separators of every kind and length.
        const std::vector<std::string> odd = {
            "-",  ".",   "1.2.3", "--1", "1-2", "-.", ".-1", "5e3", "nan",   "+5",  "..5",   "-5.",
            ".5", "1..", "x",     "-0",  "12-", "0.", "-.5", "+-1", "1e999", "inf", "00.00", "5.-"};
        const std::string separators[] = {" ", "  ", "\n", "\r\n", "\t", " \n "};
        std::mt19937 random(3);
        for (int trial = 0; trial < 1000; ++trial) {
            const int columns = 1 + static_cast<int>(random() % 40);
            const int rows = 1 + static_cast<int>(random() % 60);
            const int count = columns * rows;
            std::vector<std::string> tokens;
            std::string body;
            for (int i = 0; i < count; ++i) {
                std::string t;
                if (random() % (trial % 2 ? 400u : 30u) == 0) {
                    t = odd[random() % odd.size()];
                } else {
                    t = RandomPlainToken(random);
                }
                tokens.push_back(t);
                body += t + separators[random() % 6];
            }
            const std::string grid = "ncols " + std::to_string(columns) + " nrows " +
                                     std::to_string(rows) +
                                     " xllcorner 0 yllcorner 0 cellsize 1 NODATA_value -1\n" + body;
            const std::string expected = FirstBadToken(tokens, columns);
            // Whole: every value parsed. Window of the first cell: the rest skipped.
            for (bool whole : {true, false}) {
                std::istringstream in(grid);
                std::unique_ptr<TMap> map;
                std::string message;
                try {
                    TPoint corner(0.5, rows - 0.5);
                    map.reset(whole ? TARCGISFileTools::LoadARCGISFile(in)
                                    : TARCGISFileTools::LoadARCGISWindow(in, &corner, &corner));
                } catch (const std::exception& error) {
                    message = error.what();
                }
                ASSERT_EQ(message, expected) << "trial " << trial << (whole ? " whole" : " window");
                if (!expected.empty()) {
                    continue;
                }
                for (int i = 0; i < (whole ? count : 1); ++i) {
                    double v;
                    const std::string& t = tokens[static_cast<std::size_t>(i)];
                    TNumberText::ParseDouble(t.data(), t.data() + t.size(), v);
                    const double read = map->MbrVecValues[static_cast<std::size_t>(i / columns)]
                                                         [static_cast<std::size_t>(i % columns)];
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(v))
                        << t;
                }
            }
        }
    });
}

TEST(TARCGISScanner, GetAreasLargerThanTwoGiB) {
    // Regression: the bytes taken were handed back to the stream with an int,
    // so a get area of more than 2 GiB ended in SIGSEGV. The get area here is
    // 2 GiB and 2 MiB of mostly blanks, which all share one page of memory: a
    // reservation without backing, one page of blanks mapped into every slot,
    // and private pages for the text at both ends.
    constexpr std::size_t kSlot = std::size_t{1} << 20;
    constexpr std::size_t kSlots = 2050;
    constexpr std::size_t kSize = kSlot * kSlots;
    char* area = static_cast<char*>(
        mmap(nullptr, kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    const int blanks = memfd_create("blanks", 0);
    ASSERT_GE(blanks, 0);
    ASSERT_EQ(ftruncate(blanks, kSlot), 0);
    const std::string page(kSlot, ' ');
    ASSERT_EQ(pwrite(blanks, page.data(), page.size(), 0), static_cast<ssize_t>(kSlot));
    for (std::size_t slot = 1; slot + 1 < kSlots; ++slot) {
        ASSERT_NE(mmap(area + slot * kSlot, kSlot, PROT_READ, MAP_SHARED | MAP_FIXED, blanks, 0),
                  MAP_FAILED);
    }
    close(blanks);
    for (std::size_t slot : {std::size_t{0}, kSlots - 1}) {
        ASSERT_NE(mmap(area + slot * kSlot, kSlot, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0),
                  MAP_FAILED);
        std::memset(area + slot * kSlot, ' ', kSlot);
    }
    const std::string head =
        "ncols 2 nrows 2 xllcorner 0 yllcorner 0 cellsize 1 NODATA_value -9999 1 2 3";
    std::memcpy(area, head.data(), head.size());
    const std::string tail = "4 rest";
    std::memcpy(area + kSize - tail.size(), tail.data(), tail.size());

    struct TArea : std::streambuf {
        TArea(char* first, std::size_t size) { setg(first, first, first + size); }
    } buffer(area, kSize);
    std::istream in(&buffer);
    const std::unique_ptr<TMap> map(TARCGISFileTools::LoadARCGISFile(in));
    EXPECT_EQ(map->MbrVecValues, (std::vector<std::vector<double>>{{1, 2}, {3, 4}}));
    // The stream stands just after the last value read.
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, " rest");
    munmap(area, kSize);
}

namespace {

// A stream buffer that shows its text `piece` bytes at a time; 0: no get area
// (peeked one by one).
struct Pieces : std::streambuf {
    std::string text;
    std::size_t piece = 1;
    std::size_t at = 0;
    int_type underflow() override {
        if (at >= text.size()) {
            return traits_type::eof();
        }
        if (piece == 0) {
            return traits_type::to_int_type(text[at]);
        }
        const std::size_t n = std::min(piece, text.size() - at);
        setg(text.data() + at, text.data() + at, text.data() + at + n);
        at += n;
        return traits_type::to_int_type(*gptr());
    }
    int_type uflow() override {
        if (piece != 0) {
            return std::streambuf::uflow();
        }
        return at < text.size() ? traits_type::to_int_type(text[at++]) : traits_type::eof();
    }
};

}  // namespace

// The stream forms read what the stream buffer shows and give back what they
// did not use: with get areas of every small size (and none at all), a load
// equals the plain load and the stream stands just after the last value,
// also when that value or the white space after it is cut by a get area's end.
TEST(TARCGISScanner, StreamsOfEveryGetAreaStandJustAfterTheLastValue) {
    std::mt19937 random(17);
    for (int trial = 0; trial < 400; ++trial) {
        const int columns = 1 + static_cast<int>(random() % 5);
        const int rows = 1 + static_cast<int>(random() % 5);
        std::string grid = "ncols " + std::to_string(columns) + " nrows " + std::to_string(rows) +
                           " xllcorner 0 yllcorner 0 cellsize 1 NODATA_value -1\n";
        // The last value ends where the rest begins.
        for (int i = 0; i < columns * rows; ++i) {
            grid += (i == 0 ? "" : random() % 3 ? " " : "\r\n") + RandomPlainToken(random);
        }
        const std::string rest = random() % 2 ? " \n rest" : "\nx";
        const std::unique_ptr<TMap> expected = TCropReference::Load(grid);
        TPoint corner(0.5 + random() % columns, 0.5 + random() % rows);
        for (bool whole : {true, false}) {
            Pieces buffer;
            buffer.text = grid + rest;
            buffer.piece = static_cast<std::size_t>(trial % 14);
            std::istream in(&buffer);
            const std::unique_ptr<TMap> map(
                whole ? TARCGISFileTools::LoadARCGISFile(in)
                      : TARCGISFileTools::LoadARCGISWindow(in, &corner, &corner));
            const auto column = static_cast<std::size_t>(corner.MbrDblX);
            const auto row = static_cast<std::size_t>(rows - 1 - static_cast<int>(corner.MbrDblY));
            if (whole) {
                ASSERT_EQ(map->MbrVecValues, expected->MbrVecValues) << grid;
            } else {
                ASSERT_EQ(map->MbrVecValues,
                          (std::vector<std::vector<double>>{{expected->MbrVecValues[row][column]}}))
                    << grid;
            }
            const std::string left((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            ASSERT_EQ(left, rest) << "piece " << buffer.piece << "\n" << grid;
        }
    }
}

// Regression: a bad value that the reader had to gather across several of its
// fills left the stream far past it (a bad token of 1 MiB, and six values
// after a token cut by a 16-byte get area). The stream stands just before the
// bad value while the buffer still holds it, else just after it; never
// further on.
TEST(TARCGISScanner, StreamsStandAtTheBadValue) {
    const std::string head =
        "ncols 3 nrows 2 xllcorner 0 yllcorner 0 cellsize 1 NODATA_value -1\n1 2 3 4 ";
    for (const std::size_t length : {std::size_t{1}, std::size_t{9}, std::size_t{3} << 20}) {
        const std::string bad = "x" + std::string(length - 1, '5');
        const std::string rest = " 6\n7 8 9 NEXT GRID";
        // Whole in one get area: just before the bad value.
        std::istringstream in(head + bad + rest);
        EXPECT_THROW(delete TARCGISFileTools::LoadARCGISFile(in), TGridError);
        in.clear();
        const std::string left((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(left, bad + rest) << length;
        // In pieces: just before it, or where a piece ended within it, just after it.
        for (std::size_t piece = 0; piece <= 20; ++piece) {
            Pieces buffer;
            buffer.text = head + bad + rest;
            buffer.piece = piece;
            std::istream stream(&buffer);
            EXPECT_THROW(delete TARCGISFileTools::LoadARCGISFile(stream), TGridError);
            stream.clear();
            const std::string after((std::istreambuf_iterator<char>(stream)),
                                    std::istreambuf_iterator<char>());
            EXPECT_TRUE(after == bad + rest || after == rest)
                << "piece " << piece << ", length " << length << ": " << after.substr(0, 40);
        }
    }
}
