// TWholeLoad: a whole grid read in one pass, in bands cut anywhere, equals the load of a stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

// TWholeLoad::Read of `text` into a sink: what `show` makes of the sink, or
// "left" where it left the grid to the two-pass read, or the message;
// `taken` says whether it read the body (a throw comes only from a body it
// reads).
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
        return taken ? show() : "left";
    } catch (const TGridError& error) {
        return std::string("error: ") + error.what();
    }
}

// A regular file in memory that goes wrong: a read that covers byte
// `MbrFailAt` fails, and a read at or after `MbrSwitchAt` finds the text
// rewritten (`MbrAfter`, of the same size), which CheckUnchanged then sees.
class TFaultyFile : public TMemoryInput {
  public:
    TFaultyFile(std::string text, std::size_t piece) : TMemoryInput(std::move(text), piece, true) {}

    std::string MbrAfter;
    std::uint64_t MbrFailAt = ~std::uint64_t{0}, MbrSwitchAt = ~std::uint64_t{0};
    mutable std::atomic<int> MbrIntChecks{0};

    std::size_t ReadAt(char* to, std::size_t size, std::uint64_t offset) const override {
        const std::size_t n = TMemoryInput::ReadAt(to, size, offset);
        if (n > 0 && offset <= MbrFailAt && MbrFailAt < offset + n) {
            FailRead();
        }
        if (offset >= MbrSwitchAt && !MbrAfter.empty()) {
            MbrBoolSwitched = true;
        }
        if (MbrBoolSwitched) {
            std::memcpy(to, MbrAfter.data() + offset, n);
        }
        return n;
    }
    void CheckUnchanged() const override {
        ++MbrIntChecks;
        if (MbrBoolSwitched) {
            FailRead();
        }
    }
    [[noreturn]] void FailRead() const override { throw TGridError("Unable to read file F"); }

  private:
    mutable std::atomic<bool> MbrBoolSwitched{false};
};

// TWholeLoad::Read of `input` into a block of cells: "ok", "left" (to the
// two-pass read) or the message.
std::string LoadOf(TInput& input, unsigned threads) {
    try {
        TInputStreamBuf buffer(input);
        const TGridFile::THeader header = TGridFile::ReadHeader(buffer);
        TCellsSink sink;
        TReadOptions options;
        options.MbrIntThreads = threads;
        return TWholeLoad::Read(input, header, buffer.Taken(), sink, options) ? "ok" : "left";
    } catch (const TGridError& error) {
        return std::string("error: ") + error.what();
    }
}

// A grid of `columns` x 1000 cells "1".
std::string OnesGrid(std::int64_t columns) {
    std::string text = "ncols " + std::to_string(columns) +
                       "\nnrows 1000\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    for (std::int64_t k = 0; k < columns * 1000; ++k) {
        text += "1 ";
    }
    return text;
}

}  // namespace

// Regression: a file rewritten while it was loaded gave a message about the
// new text (a bad value, or the end of the file) that was never checked, and
// was found changed only before and after the body. It is now found changed
// every MiB a thread reads, and before a bad value or the end of the file is
// reported: the read message, never the new text's.
TEST(TWholeLoad, AFileChangedWhileReadGivesTheReadMessage) {
    const std::string text = OnesGrid(2000);  // a body of 4 MB
    const std::size_t at = text.size() - 600000;
    for (const bool bad : {true, false}) {
        std::string after = text;
        if (bad) {
            after[at] = 'x';
        } else {
            std::fill(after.begin() + static_cast<std::ptrdiff_t>(at), after.end(), ' ');
        }
        for (const unsigned threads : {1u, 2u}) {
            SCOPED_TRACE(std::string(bad ? "a bad value" : "fewer values") + ", " +
                         std::to_string(threads) + " threads");
            TFaultyFile same(text, 1 << 20);
            EXPECT_EQ(LoadOf(same, threads), "ok");
            EXPECT_GE(same.MbrIntChecks.load(), 4);  // every MiB of the body
            TFaultyFile changed(text, 1 << 20);
            changed.MbrAfter = after;
            changed.MbrSwitchAt = 1 << 20;
            EXPECT_EQ(LoadOf(changed, threads), "error: Unable to read file F");
        }
    }
}

// A read that fails is met where a sequential reader would first need the
// bytes (here read one at a time): after a bad value before it, the value's
// message; after the last expected value, nothing.
TEST(TWholeLoad, AReadErrorIsMetInFileOrder) {
    const struct {
        std::string MbrStrBody;
        std::string MbrStrOutcome;
    } cases[] = {
        {"1 2 3 4 x 6 " + std::string(40, '7') + " 8 9\n",
         "error: File format error: value 'x' at column 1, row 1 is not a number in "
         "TARCGISFileTools::LoadARCGISFile"},
        {"1 2 3 4 5 6 " + std::string(40, '7') + " 8 9\n", "ok"},
        {"1 2 3 4 5 " + std::string(40, '7') + " 8 9\n", "error: Unable to read file F"},
    };
    for (const auto& c : cases) {
        for (unsigned threads = 1; threads <= 4; ++threads) {
            TFaultyFile input(kHeader + c.MbrStrBody, 1);
            input.MbrFailAt = kHeader.size() + 12 + 20;  // inside the long token
            EXPECT_EQ(LoadOf(input, threads), c.MbrStrOutcome) << c.MbrStrBody << threads;
        }
    }
}

// Regression: a grid of narrow rows had a row of its map (a vector and the
// allocator's header, about 56 bytes) for every cell the header claimed
// before a body of blanks was read: 28 times the file's size before "Unexpected
// end of file". Such a map is now had in one pass only where it is at most
// four times the body's size; a block of doubles at two bytes a cell.
TEST(TWholeLoad, AMapIsHadBeforeTheBodyOnlyWhereTheBodyHoldsIt) {
    const std::string blanks(800000, ' ');
    const std::string narrow =
        "ncols 1\nnrows 100000\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n" +
        blanks;
    bool taken = true;
    TRowsSink rows(true);
    EXPECT_EQ(OnePass(narrow, 2, 4096, taken, rows, [] { return std::string("read"); }), "left");
    EXPECT_FALSE(taken);
    TCellsSink cells;
    EXPECT_EQ(OnePass(narrow, 2, 4096, taken, cells, [] { return std::string("read"); }),
              "error: Unexpected end of file found in TARCGISFileTools::LoadARCGISFile");
    EXPECT_TRUE(taken);
}

// Bands are cut every few bytes (four a thread), so that tokens and runs of
// white space longer than a band run over many cuts, and rows over several
// bands; whatever the cut, the threads and the sizes of the reads, the values
// and the message are the stream load's. Values after the last expected one
// are never judged. A block of cells takes every such grid in one pass; a
// map's rows take the grids whose text is long enough to hold them.
TEST(TWholeLoad, BandsCutAnywhereGiveTheStreamLoad) {
    const std::string longValue = "1." + std::string(300, '0') + "1";
    const std::string blanks(100, ' ');
    std::string wide =
        "ncols 7\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    for (int k = 0; k < 35; ++k) {
        wide += std::to_string(1000 + 37 * k) + ".625" + (k % 7 == 6 ? "\n" : " ");
    }
    const struct {
        const char* MbrStrName;
        std::string MbrStrText;
        int MbrIntColumns, MbrIntRows;
        bool MbrBoolRows;  // the map's rows are had in one pass too
    } cases[] = {
        {"plain", kHeader + "1 2 3\n4 5 6\n", 3, 2, false},
        {"rows over several bands", wide, 7, 5, true},
        {"a token longer than every band",
         kHeader + "1 " + longValue + " 3\n4 5 " + longValue + "\n", 3, 2, true},
        {"white space longer than every band",
         kHeader + blanks + "1 2\n" + blanks + "3 4 5 6" + blanks, 3, 2, true},
        {"a bad value, then more", kHeader + "1 2 3\n4 x5 6 7 8 9\n", 3, 2, false},
        {"a long bad value", kHeader + "1 2 3\n" + longValue + "x 5 6\n", 3, 2, true},
        {"junk after the last value", kHeader + "1 2 3\n4 5 6 junk\n" + longValue + "x", 3, 2,
         true},
        {"values after the last one", kHeader + "1 2 3\n4 5 6\n7 8 9 10 11 12\n", 3, 2, false},
        {"too few values", kHeader + "1.25 2.25 3.25 4.25 5.25\n", 3, 2, false},
        {"no line end", kHeader + "-0 1e3 .5 5. -1.5e-3 6", 3, 2, false},
    };
    for (const auto& c : cases) {
        const std::string expected = StreamLoad(c.MbrStrText);
        for (unsigned threads = 1; threads <= 4; ++threads) {
            for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
                SCOPED_TRACE(std::string(c.MbrStrName) + ", " + std::to_string(threads) +
                             " threads, reads of " + std::to_string(piece));
                bool taken = false;
                TRowsSink rows(true);
                const std::string byRows = OnePass(c.MbrStrText, threads, piece, taken, rows, [&] {
                    std::string bits;
                    for (const std::vector<double>& row : rows.MbrMap->MbrVecValues) {
                        bits += Bits(row.data(), static_cast<std::int64_t>(row.size())) + "| ";
                    }
                    return bits;
                });
                EXPECT_EQ(byRows, taken ? expected : "left");
                EXPECT_TRUE(taken || !c.MbrBoolRows);
                TCellsSink cells;
                EXPECT_EQ(OnePass(c.MbrStrText, threads, piece, taken, cells,
                                  [&] {
                                      const std::unique_ptr<double[]> values = cells.Release();
                                      std::string bits;
                                      for (int r = 0; r < c.MbrIntRows; ++r) {
                                          bits += Bits(values.get() + r * c.MbrIntColumns,
                                                       c.MbrIntColumns) +
                                                  "| ";
                                      }
                                      return bits;
                                  }),
                          expected);
                EXPECT_TRUE(taken);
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
    EXPECT_EQ(OnePass(claim, 2, 4096, taken, cells, [] { return std::string("read"); }), "left");
    EXPECT_FALSE(taken);
    EXPECT_FALSE(cells.Release());
    TMemoryInput input(claim, 4096, true);
    TARCGISReader::TOptions options;
    options.MbrIntThreads = 2;
    EXPECT_EQ(MessageOf([&] { TARCGISReader::ReadCells(input, options); }),
              "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile");
}
