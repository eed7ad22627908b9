// TRowTextWriter: the rows' text made in bands on several threads is the one-thread text, and
// the first failure stops it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "files/TRowTextWriter.h"
#include "numbers/TNumberText.h"

using gridsnip::detail::TNumberText;
using gridsnip::detail::TRowTextWriter;

namespace {

// The text as a plain loop writes it: each value by the exact rule and a
// blank, each row ended by a line end.
std::string Reference(const std::vector<double>& values, std::int64_t rows, std::int64_t columns) {
    std::string text;
    char number[TNumberText::kExactRoom];
    for (std::int64_t y = 0; y < rows; ++y) {
        for (std::int64_t x = 0; x < columns; ++x) {
            text.append(number, TNumberText::FormatExact(number, values[y * columns + x]) - number);
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

// Seeded values that test the exact rule: 16 and 17 significant digits,
// signed zeros, NaN, infinities, subnormals, the extremes and short decimals.
std::vector<double> Values(std::mt19937_64& random, std::size_t count) {
    using Limits = std::numeric_limits<double>;
    const double specials[] = {-0.0,
                               0.0,
                               Limits::quiet_NaN(),
                               -Limits::quiet_NaN(),
                               Limits::infinity(),
                               -Limits::infinity(),
                               Limits::denorm_min(),
                               -Limits::denorm_min() * 12345,
                               Limits::min(),
                               Limits::max(),
                               Limits::lowest(),
                               0.1 + 0.2,
                               674.79,
                               -9999};
    std::vector<double> values(count);
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    for (double& value : values) {
        switch (random() % 4) {
            case 0:
                value = specials[random() % std::size(specials)];
                break;
            case 1: {
                // Any bit pattern but NaN's: every exponent, subnormals among them.
                const std::uint64_t bits = random();
                std::memcpy(&value, &bits, sizeof value);
                if (std::isnan(value)) {
                    value = 1.0 / 3;
                }
                break;
            }
            default:
                value = spread(random);  // mostly 16 and 17 significant digits
        }
    }
    return values;
}

struct Shape {
    std::int64_t MbrRows, MbrColumns;
};
// Grids without rows, of one row or column, and bands that divide neither
// the rows nor the cells.
const Shape kShapes[] = {{0, 5}, {1, 1}, {1, 37}, {37, 1}, {3, 5}, {17, 13}, {50, 41}};
const std::int64_t kBandCells[] = {1, 3, 7, 64, 0};

}  // namespace

// Regression guard for the order of the bands: any thread count and band size
// gives the bytes of the one-thread loop.
TEST(TRowTextWriter, AnyThreadsAndBandsGiveTheOneThreadText) {
    std::mt19937_64 random(30);
    int compared = 0;
    for (const Shape& shape : kShapes) {
        const std::vector<double> values =
            Values(random, static_cast<std::size_t>(shape.MbrRows * shape.MbrColumns));
        const std::string expected = Reference(values, shape.MbrRows, shape.MbrColumns);
        for (unsigned threads = 1; threads <= 4; ++threads) {
            for (const std::int64_t bandCells : kBandCells) {
                SCOPED_TRACE(std::to_string(shape.MbrRows) + " x " +
                             std::to_string(shape.MbrColumns) + ", " + std::to_string(threads) +
                             " threads, bands of " + std::to_string(bandCells));
                std::string text;
                TRowTextWriter::Write(
                    [&](std::int64_t y) { return values.data() + y * shape.MbrColumns; },
                    shape.MbrRows, shape.MbrColumns, ' ',
                    [&](const char* data, std::size_t size) { text.append(data, size); },
                    {threads, bandCells});
                ASSERT_EQ(text, expected);
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 7 * 4 * 5);
}

TEST(TRowTextWriter, RowsWithoutColumnsAreEmptyLines) {
    std::string text;
    TRowTextWriter::Write([](std::int64_t) { return nullptr; }, 5000, 0, ' ',
                          [&](const char* data, std::size_t size) { text.append(data, size); });
    EXPECT_EQ(text, std::string(5000, '\n'));
}

// A sink that fails once it has taken `most` bytes (an output that fills up):
// the failure passes on as it was thrown, the sink has the text up to it, and
// nothing is handed on after it, whichever thread meets it.
TEST(TRowTextWriter, TheFirstFailureStopsTheText) {
    std::mt19937_64 random(31);
    const std::int64_t rows = 40, columns = 23;
    const std::vector<double> values = Values(random, rows * columns);
    const std::string whole = Reference(values, rows, columns);
    for (unsigned threads = 1; threads <= 4; ++threads) {
        for (const std::size_t most : {std::size_t{0}, std::size_t{1}, whole.size() / 3,
                                       whole.size() / 2 + 7, whole.size() - 1}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(most) + " bytes");
            std::string text;
            int callsAfter = 0;
            bool failed = false;
            const auto sink = [&](const char* data, std::size_t size) {
                if (failed) {
                    ++callsAfter;
                }
                const std::size_t room = most - text.size();
                text.append(data, std::min(size, room));
                if (size > room) {
                    // Time for the other threads to make their bands and wait
                    // for their turn, which must never come.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    failed = true;
                    throw std::runtime_error("output full");
                }
            };
            std::string message;
            try {
                TRowTextWriter::Write([&](std::int64_t y) { return values.data() + y * columns; },
                                      rows, columns, ' ', sink, {threads, 11});
            } catch (const std::runtime_error& error) {
                message = error.what();
            }
            EXPECT_EQ(message, "output full");
            EXPECT_EQ(text, whole.substr(0, most));
            EXPECT_EQ(callsAfter, 0);
        }
    }
}
