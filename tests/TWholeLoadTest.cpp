// TWholeLoad: a whole grid read in one pass, in bands cut anywhere, equals the load of a stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <gridsnip/files/TARCGISFileTools.h>
#include <gridsnip/grid/TGridError.h>
#include "TCropReference.h"
#include "TestSupport.h"
#include "files/TARCGISReader.h"
#include "files/TCellsSink.h"
#include "files/TGridFile.h"
#include "files/TInputStreamBuf.h"
#include "files/TRowsSink.h"
#include "files/TWholeLoad.h"

using namespace gridsnip::detail;

namespace {

const std::string kHeader =
    "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";

// Every value by its bits, row by row.
std::string Bits(const double* values, std::int64_t count) {
    std::ostringstream out;
    for (std::int64_t k = 0; k < count; ++k) {
        std::uint64_t b;
        std::memcpy(&b, &values[k], sizeof b);
        out << std::hex << b << ' ';
    }
    return out.str();
}

// The stream load's values, or its message.
std::string StreamLoad(const std::string& text) {
    try {
        std::istringstream in(text);
        const std::unique_ptr<TMap> map(TARCGISFileTools::LoadARCGISFile(in));
        std::string bits;
        for (const std::vector<double>& row : map->MbrVecValues) {
            bits += Bits(row.data(), static_cast<std::int64_t>(row.size())) + "| ";
        }
        return bits;
    } catch (const TGridError& error) {
        return std::string("error: ") + error.what();
    }
}

// TWholeLoad::Read of `text` into a sink; `taken` says whether it read the
// body (it did not leave the grid to the two-pass read; a throw comes only
// from a body it reads).
template <typename Sink, typename Show>
std::string OnePass(const std::string& text, unsigned threads, std::size_t piece, bool& taken,
                    Sink& sink, Show show) {
    try {
        TMemoryInput input(text, piece, true);
        TInputStreamBuf buffer(input);
        const TGridFile::THeader header = TGridFile::ReadHeader(buffer);
        sink.Header(header);
        TReadOptions options;
        options.MbrIntThreads = threads;
        taken = true;
        taken = TWholeLoad::Read(input, header, buffer.Taken(), sink, options);
        return show();
    } catch (const TGridError& error) {
        return std::string("error: ") + error.what();
    }
}

}  // namespace

// Bands are cut every few bytes (four a thread), so that tokens and runs of
// white space longer than a band run over many cuts; whatever the cut, the
// threads and the sizes of the reads, the values and the message are the
// stream load's. Values after the last expected one are never judged.
TEST(TWholeLoad, BandsCutAnywhereGiveTheStreamLoad) {
    const std::string longValue = "1." + std::string(300, '0') + "1";
    const std::string blanks(100, ' ');
    const struct {
        const char* MbrStrName;
        std::string MbrStrBody;
    } cases[] = {
        {"plain", "1 2 3\n4 5 6\n"},
        {"a token longer than every band", "1 " + longValue + " 3\n4 5 " + longValue + "\n"},
        {"white space longer than every band", blanks + "1 2\n" + blanks + "3 4 5 6" + blanks},
        {"a bad value, then more", "1 2 3\n4 x5 6 7 8 9\n"},
        {"a long bad value", "1 2 3\n" + longValue + "x 5 6\n"},
        {"junk after the last value", "1 2 3\n4 5 6 junk\n" + longValue + "x"},
        {"values after the last one", "1 2 3\n4 5 6\n7 8 9 10 11 12\n"},
        {"too few values", "1.25 2.25 3.25 4.25 5.25\n"},
        {"no line end", "-0 1e3 .5 5. -1.5e-3 6"},
    };
    for (const auto& c : cases) {
        const std::string text = kHeader + c.MbrStrBody;
        const std::string expected = StreamLoad(text);
        for (unsigned threads = 1; threads <= 4; ++threads) {
            for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
                SCOPED_TRACE(std::string(c.MbrStrName) + ", " + std::to_string(threads) +
                             " threads, reads of " + std::to_string(piece));
                bool taken = false;
                TRowsSink rows(true);
                EXPECT_EQ(
                    OnePass(text, threads, piece, taken, rows,
                            [&] {
                                std::string bits;
                                for (const std::vector<double>& row : rows.MbrMap->MbrVecValues) {
                                    bits +=
                                        Bits(row.data(), static_cast<std::int64_t>(row.size())) +
                                        "| ";
                                }
                                return bits;
                            }),
                    expected);
                EXPECT_TRUE(taken);
                TCellsSink cells;
                EXPECT_EQ(OnePass(text, threads, piece, taken, cells,
                                  [&] {
                                      const std::unique_ptr<double[]> values = cells.Release();
                                      return Bits(values.get(), 3) + "| " +
                                             Bits(values.get() + 3, 3) + "| ";
                                  }),
                          expected);
            }
        }
    }
}

// The block of cells holds every value in its place, on every thread count.
TEST(TWholeLoad, CellsGoToTheirPlaceInOneBlock) {
    std::string body;
    for (int k = 0; k < 3 * 2; ++k) {
        body += std::to_string(k) + ".5" + std::string(static_cast<std::size_t>(k % 4), ' ') + "\n";
    }
    for (unsigned threads = 1; threads <= 4; ++threads) {
        bool taken = false;
        TCellsSink cells;
        std::unique_ptr<double[]> values;
        EXPECT_EQ(OnePass(kHeader + body, threads, 3, taken, cells,
                          [&] {
                              values = cells.Release();
                              return std::string();
                          }),
                  "");
        ASSERT_TRUE(taken);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(values[static_cast<std::size_t>(k)], k + 0.5) << threads << " threads";
        }
    }
}

// A header that claims more cells than the body has bytes for is left to the
// two-pass read, before any of the body is read or any block had (it would be
// had from the claim alone); that read then finds the end of the file.
TEST(TWholeLoad, LeavesToTheTwoPassReadWhatItCannotHold) {
    const std::string claim =
        "ncols 100000\nnrows 100000\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n"
        "1 2 3 4 5 6 7 8 9\n";
    bool taken = true;
    TCellsSink cells;
    EXPECT_EQ(OnePass(claim, 2, 4096, taken, cells,
                      [&] { return std::string(cells.Release() ? "block" : "no block"); }),
              "no block");
    EXPECT_FALSE(taken);
    TMemoryInput input(claim, 4096, true);
    TARCGISReader::TOptions options;
    options.MbrIntThreads = 2;
    EXPECT_EQ(MessageOf([&] { TARCGISReader::ReadCells(input, options); }),
              "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile");
}
