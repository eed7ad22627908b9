// Under an address-space limit (ulimit -v), more memory never turns a success into a failure.
#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"

namespace {

constexpr long kKiB = 1024;
constexpr long kStep = 512 * kKiB;
// Above this limit both threads run, in both phases, on the grid below
// (measured: from 13.5 MiB for the command, from 11.5 MiB for the library).
constexpr long kBothThreads = 16 * 1024 * kKiB;

// One run under `limit`: whether it succeeded with the output wanted, and
// how many threads it started (the fault shim logs each).
struct TRun {
    bool MbrBoolDone;
    int MbrIntThreads;
};

TRun RunUnder(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& expected, long limit, long stack, bool oneProcessor,
              const TempDir& dir) {
    const std::string log = dir.Path("threads.log");
    std::remove(log.c_str());
    ProcessOptions options;
    options.MbrVecEnvironment = {std::string("LD_PRELOAD=") + GRIDSNIP_FAULT_SHIM,
                                 "GRIDSNIP_SHIM_THREAD_LOG=" + log};
    options.MbrLngMemoryLimit = limit;
    options.MbrLngStackLimit = stack;
    options.MbrBoolOneProcessor = oneProcessor;
    const ProcessResult result = RunProcessWith(program, arguments, "", options);
    const bool done = result.MbrStatus == 0 && result.MbrOut == expected;
    // A run that fails says it lacked memory, nothing else.
    if (!done && result.MbrStatus == 1) {
        EXPECT_TRUE(result.MbrErr == "Not enough memory to crop this grid\n" ||
                    result.MbrErr == "Not enough memory\n")
            << program << " under " << limit << ": " << result.MbrErr;
    }
    const std::string threads = FileExists(log) ? ReadFile(log) : "";
    return {done, static_cast<int>(std::count(threads.begin(), threads.end(), '\n'))};
}

}  // namespace

// Regression: with two processors, a limit at which the worker's default
// stack was had but neither thread's buffer gave "Not enough memory", where
// smaller and larger limits succeeded (threads' stacks of 8 MiB, or 32 MiB
// with `ulimit -s unlimited`, counted against the limit, and kept after the
// join). The limit is swept in steps of 512 KiB over a 9 MB grid, with the
// stack limit at 8 MiB and unlimited, for the command and for the library's
// window load: once a step succeeds every larger one does; two threads
// succeed from at most one step above where one thread does; and above
// kBothThreads both threads run.
TEST(TAddressLimit, MoreMemoryNeverTurnsSuccessIntoFailure) {
    if (const char* why = AddressLimitsIgnored()) {
        GRIDSNIP_SKIP("no-address-limits", why);
    }
    if (std::thread::hardware_concurrency() < 2) {
        GRIDSNIP_SKIP("one-processor", "one processor: no second thread to have");
    }
    TempDir dir;
    const std::string grid = dir.Path("grid.asc");
    {
        std::string row;
        for (int c = 0; c < 1000; ++c) {
            row += "123456.5 ";
        }
        row += "\n";
        std::string text =
            "ncols 1000\nnrows 1000\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
        for (int r = 0; r < 1000; ++r) {
            text += row;
        }
        WriteFile(grid, text);
    }
    struct Program {
        const char* MbrStrName;
        std::string MbrStrPath;
        std::vector<std::string> MbrVecArguments;
        std::string MbrStrExpected;
    } programs[] = {
        {"command", GRIDSNIP_EXE, {"0.5", "1.5", "1.5", "0.5", grid}, ""},
        // 1000 x 200 cells: phase 2 has bands for both threads.
        {"library", GRIDSNIP_LOAD_PROBE, {grid, "0.5", "999.5", "999.5", "800.5"}, ""},
    };
    programs[0].MbrStrExpected = RunProcess(GRIDSNIP_EXE, programs[0].MbrVecArguments, "").MbrOut;
    programs[1].MbrStrExpected = "1000 x 200, 24691300000\n";
    ASSERT_EQ(RunProcess(GRIDSNIP_LOAD_PROBE, programs[1].MbrVecArguments, "").MbrOut,
              programs[1].MbrStrExpected);
    for (const Program& program : programs) {
        for (const long stack : {8192 * kKiB, -1L}) {
            SCOPED_TRACE(std::string(program.MbrStrName) + ", stack limit " +
                         (stack < 0 ? "unlimited" : "8 MiB"));
            long firstOne = 0, firstTwo = 0;
            for (long limit = 8 * 1024 * kKiB; limit <= 24 * 1024 * kKiB; limit += kStep) {
                const TRun one = RunUnder(program.MbrStrPath, program.MbrVecArguments,
                                          program.MbrStrExpected, limit, stack, true, dir);
                const TRun two = RunUnder(program.MbrStrPath, program.MbrVecArguments,
                                          program.MbrStrExpected, limit, stack, false, dir);
                EXPECT_EQ(one.MbrIntThreads, 0) << limit;
                EXPECT_TRUE(one.MbrBoolDone || firstOne == 0) << "one thread failed at " << limit;
                EXPECT_TRUE(two.MbrBoolDone || firstTwo == 0) << "two threads failed at " << limit;
                firstOne = firstOne == 0 && one.MbrBoolDone ? limit : firstOne;
                firstTwo = firstTwo == 0 && two.MbrBoolDone ? limit : firstTwo;
                if (limit >= kBothThreads) {
                    EXPECT_EQ(two.MbrIntThreads, 2) << "threads started at " << limit;
                }
            }
            EXPECT_GT(firstOne, 0);
            EXPECT_GT(firstTwo, 0);
            EXPECT_LE(firstTwo, firstOne + kStep);
        }
    }
}

// A window the library loads is held once: the rows had for it become the
// map's rows, and no block of the window's size is made beside them. The
// probe reads one cell of a 4 MiB grid at the lowest limit that lets it (in
// steps of 512 KiB); the whole grid as a window (16 MiB of values), and the
// whole grid loaded in one pass, must then load under that limit plus the
// grid plus 4 MiB for the threads' buffers, on one processor and on two.
TEST(TAddressLimit, AWindowIsHeldOnce) {
    if (const char* why = AddressLimitsIgnored()) {
        GRIDSNIP_SKIP("no-address-limits", why);
    }
    constexpr int kColumns = 2048, kRows = 1024;
    constexpr long kWindow = long{kColumns} * kRows * sizeof(double);
    TempDir dir;
    const std::string grid = dir.Path("grid.asc");
    {
        std::string row;
        for (int c = 0; c < kColumns; ++c) {
            row += "1 ";
        }
        row += "\n";
        std::string text =
            "ncols 2048\nnrows 1024\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
        for (int r = 0; r < kRows; ++r) {
            text += row;
        }
        WriteFile(grid, text);
    }
    const std::vector<std::string> cell = {grid, "5.5", "7.5", "5.5", "7.5"};
    const std::vector<std::string> whole = {grid, "0.5", "1023.5", "2047.5", "0.5"};
    ASSERT_EQ(RunProcess(GRIDSNIP_LOAD_PROBE, cell, "").MbrOut, "1 x 1, 1\n");
    ASSERT_EQ(RunProcess(GRIDSNIP_LOAD_PROBE, whole, "").MbrOut, "2048 x 1024, 2097152\n");
    ASSERT_EQ(RunProcess(GRIDSNIP_LOAD_PROBE, {grid}, "").MbrOut, "2048 x 1024, 2097152\n");
    for (const bool oneProcessor : {true, false}) {
        SCOPED_TRACE(oneProcessor ? "one processor" : "every processor");
        ProcessOptions options;
        options.MbrBoolOneProcessor = oneProcessor;
        long least = 0;
        for (long limit = 4 * 1024 * kKiB; limit <= 64 * 1024 * kKiB && least == 0;
             limit += kStep) {
            options.MbrLngMemoryLimit = limit;
            if (RunProcessWith(GRIDSNIP_LOAD_PROBE, cell, "", options).MbrOut == "1 x 1, 1\n") {
                least = limit;
            }
        }
        ASSERT_GT(least, 0);
        options.MbrLngMemoryLimit = least + kWindow + 4 * 1024 * kKiB;
        for (const std::vector<std::string>& load : {whole, std::vector<std::string>{grid}}) {
            const ProcessResult result = RunProcessWith(GRIDSNIP_LOAD_PROBE, load, "", options);
            EXPECT_EQ(result.MbrOut, "2048 x 1024, 2097152\n")
                << load.size() << " arguments, under " << options.MbrLngMemoryLimit << ": "
                << result.MbrErr;
        }
    }
}
