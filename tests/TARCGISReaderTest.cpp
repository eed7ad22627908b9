// TARCGISReader's cancellation flag, the system's error numbers its inputs and outputs carry,
// and phase 2 without memory for its lanes.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "TCropReference.h"
#include "TestSupport.h"
#include "app/TCropCommand.h"
#include "files/TARCGISReader.h"
#include "files/TInputFile.h"
#include "files/TOutputFile.h"
#include "files/TReadCancelled.h"
#include "files/TSystemError.h"
#include "files/TWindowLane.h"
#include "numbers/TTextKernels.h"

using namespace gridsnip::detail;

namespace {

// A grid of 40 rows that spans many pieces of 16 bytes.
std::string TallGrid() {
    std::string text = "ncols 3 nrows 40 xllcorner 0 yllcorner 0 cellsize 1 NODATA_value -9999\n";
    for (int row = 0; row < 40; ++row) {
        text += "1.25 2 3\n";
    }
    return text;
}

}  // namespace

TEST(TARCGISReader, CancellationStopsEveryReadAndEveryPhase) {
    // (positional, when the flag is set: 0 before the read, 1 between the phases)
    for (const bool positional : {true, false}) {
        for (const int when : {0, 1}) {
            if (!positional && when == 1) {
                continue;  // a stream has one phase
            }
            SCOPED_TRACE(std::string(positional ? "file" : "stream") +
                         (when == 0 ? ", set before" : ", set between the phases"));
            std::atomic<bool> cancel{when == 0};
            TARCGISReader::TOptions options;
            options.MbrIntThreads = 3;
            options.MbrSizeNoteSpacing = 8;
            options.MbrPtrCancel = &cancel;
            options.MbrBetweenPhases = [&] { cancel = true; };
            const auto read = [&](const auto& call) {
                TMemoryInput input(TallGrid(), 16, positional);
                EXPECT_THROW(call(input), TReadCancelled);
            };
            read([&](TInput& in) { TARCGISReader::ReadCells(in, options); });
            read([&](TInput& in) {
                TARCGISReader::ReadWindowCells(in, 0.5, 39.5, 2.5, 0.5, options);
            });
            read([&](TInput& in) { TARCGISReader::ReadWhole(in, options); });
            TMemoryOutput output;
            read([&](TInput& in) { TCropEngine::Crop(in, output, 0.5, 39.5, 2.5, 0.5, options); });
            EXPECT_EQ(output.MbrStrText, "");
            // Not set: the same calls read the grid.
            cancel = false;
            options.MbrBetweenPhases = nullptr;
            TMemoryInput input(TallGrid(), 16, positional);
            EXPECT_EQ(TARCGISReader::ReadCells(input, options).MbrPtrValues[119], 3.0);
        }
    }
}

TEST(TARCGISReader, FilesTheSystemRefusesCarryTheirErrno) {
    TempDir dir;
    WriteFile(dir.Path("grid.asc"), kSmallGrid);
    // (what fails, its message, its errno)
    const struct {
        std::function<void()> MbrCall;
        std::string MbrStrMessage;
        int MbrIntErrno;
    } cases[] = {
        {[&] { TInputFile input(dir.Path("missing.asc")); },
         "Unable to open file " + dir.Path("missing.asc"), ENOENT},
        {[&] { TInputFile input(dir.Path("")); }, "Unable to open file " + dir.Path(""), EISDIR},
        {[&] {
             TOutputFile output(dir.Path("grid.asc/x"));
             output.Open();
         },
         "Unable to open file " + dir.Path("grid.asc/x"), ENOTDIR},
        {[&] {
             TOutputFile output("");
             output.Open();
         },
         "Unable to open file ", ENOENT},
        {[&] {
             TOutputFile output("/dev/full");
             output.Write("1", 1);
         },
         "Unable to write file /dev/full", ENOSPC},
    };
    for (const auto& c : cases) {
        try {
            c.MbrCall();
            ADD_FAILURE() << "no error for " << c.MbrStrMessage;
        } catch (const TSystemError& error) {
            EXPECT_EQ(error.what(), c.MbrStrMessage);
            EXPECT_EQ(error.Errno(), c.MbrIntErrno) << c.MbrStrMessage;
        }
    }
}

// Regression: with no memory for the calling thread's lane, the crop failed
// (having written the window's header) where one thread would have cut it.
// The window then goes to the sink itself, row by row, as on one thread.
TEST(TARCGISReader, NoMemoryForALaneLeavesTheWindowToOneThread) {
    class TNoLanes : public TWindowSink {
      public:
        void Header(const TARCGISScanner::THeader&) override {}
        void Begin(const TGridWindow&, bool) override {}
        std::unique_ptr<TWindowLane> Lane() override { throw std::bad_alloc(); }
        const char* Take(const char* p, const char* safe, std::int64_t& count, const char*& bad,
                         const char*&) override {
            bad = nullptr;
            while (count > 0 && p != safe) {
                p = TTextKernels::SkipSpace(p, safe);
                const char* end = TTextKernels::FindSpace(p, safe);
                if (end != p) {
                    MbrStrText.append(p, end).push_back(' ');
                    --count;
                }
                p = end;
            }
            return p;
        }
        void EndRow() override { MbrStrText += "\n"; }
        void Finish() override { MbrBoolFinished = true; }
        std::string MbrStrText;
        bool MbrBoolFinished = false;
    };
    std::string grid = "ncols 4 nrows 40 xllcorner 0 yllcorner 0 cellsize 1 NODATA_value -9999\n";
    std::string expected;
    for (int row = 0; row < 40; ++row) {
        grid += std::to_string(row) + " 1 2 3\n";
        if (row >= 2 && row <= 37) {
            expected += "1 2 \n";  // columns 1 and 2 of rows 2 to 37
        }
    }
    TMemoryInput input(grid, 4096, true);
    TARCGISReader::TOptions options;
    options.MbrIntThreads = 2;
    TNoLanes sink;
    TARCGISReader::ReadWindow(input, 1.5, 37.5, 2.5, 2.5, sink, options);
    EXPECT_EQ(sink.MbrStrText, expected);
    EXPECT_TRUE(sink.MbrBoolFinished);
}
