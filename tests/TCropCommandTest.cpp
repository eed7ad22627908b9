// The gridsnip command run as a process: arguments, streams, files, exit status.
#include <gtest/gtest.h>

#include <sstream>

#include "TCropReference.h"
#include "TestSupport.h"

using namespace gridsnip::detail;

namespace {

const char* const kUsage =
    "Usage: gridsnip NW-Longitude NW-Latitude SE-Longitude SE-Latitude input_file output_file\n";

// The window of kSmallGrid between (2.6, 4.9) and (3.2, 4.1).
const char* const kWindow =
    "ncols 2\nnrows 2\nxllcorner      2.5\nyllcorner        4\ncellsize 0.5\n"
    "NODATA_value -9999\n2 3 \n5 6 \n";

ProcessResult Gridsnip(const std::vector<std::string>& arguments, const std::string& input = "",
                       const std::string& stdoutPath = "") {
    return RunProcess(GRIDSNIP_EXE, arguments, input, stdoutPath);
}

}  // namespace

TEST(TCropCommand, ArgumentCountsChooseInputAndOutput) {
    TempDir dir;
    const std::string in = dir.Path("in.asc");
    WriteFile(in, kSmallGrid);
    const std::string out = dir.Path("out.asc");
    const std::string extra = dir.Path("extra.asc");
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string out, err;
        int status;
    } cases[] = {
        {{}, kSmallGrid, "", kUsage, 1},
        {{"2.6", "4.9", "3.2"}, kSmallGrid, "", kUsage, 1},
        {{"2.6", "4.9", "3.2", "4.1"}, kSmallGrid, kWindow, "", 0},
        {{"2.6", "4.9", "3.2", "4.1", in}, "", kWindow, "", 0},
        {{"2.6", "4.9", "3.2", "4.1", in, out}, "", "", "", 0},
        // Seven and more: standard output; the sixth argument is never created.
        {{"2.6", "4.9", "3.2", "4.1", in, extra, "x"}, "", kWindow, "", 0},
        // South-east corner first: the same window.
        {{"3.2", "4.1", "2.6", "4.9"}, kSmallGrid, kWindow, "", 0},
        // A corner that is not wholly a number (CornersMustBeWhollyNumbers).
        {{"2.6xyz", "4.9", "3.2", "4.1abc"},
         kSmallGrid,
         "",
         "Coordinate '2.6xyz' is not a number\n",
         1},
        {{"9", "4.9", "3.2", "4.1"},
         kSmallGrid,
         "",
         "Ordinate is out of range in TAxis::GetIndex\n",
         1},
        {{"2.6", "4.9", "3.2", "4.1", dir.Path("missing.asc")},
         "",
         "",
         "Unable to open file " + dir.Path("missing.asc") + "\n",
         1},
        {{"2.6", "4.9", "3.2", "4.1"},
         "ncols 3",
         "",
         "File format error: expectd to find nrows tag\n",
         1},
        {{"2.6", "4.9", "3.2", "4.1"},
         std::string(kSmallGrid, 0, std::string(kSmallGrid).size() - 3),
         "",
         "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile\n",
         1},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments)
            line += a + " ";
        SCOPED_TRACE(line);
        const ProcessResult result = Gridsnip(c.arguments, c.input);
        EXPECT_EQ(result.MbrOut, c.out);
        EXPECT_EQ(result.MbrErr, c.err);
        EXPECT_EQ(result.MbrStatus, c.status);
    }
    EXPECT_EQ(ReadFile(out), kWindow);
    EXPECT_FALSE(FileExists(extra));
}

TEST(TCropCommand, HelpAndVersionAloneGoToStandardOutput) {
    const ProcessResult help = Gridsnip({"--help"});
    EXPECT_EQ(help.MbrStatus, 0);
    EXPECT_EQ(help.MbrErr, "");
    // The usage line as the error gives it, then what it cannot say: both files
    // are optional; then the header's rules and where the manual is.
    EXPECT_EQ(help.MbrOut.rfind(std::string(kUsage) + "\n", 0), 0u) << help.MbrOut;
    for (const char* part :
         {"\n  input_file                optional: the grid; standard input when left out\n",
          "\n  output_file               optional: ", "standard output when left out\n",
          "ncols, nrows, xllcorner, yllcorner, cellsize\nand NODATA_value (or nodata_value)",
          "xllcenter", "man gridsnip"}) {
        EXPECT_NE(help.MbrOut.find(part), std::string::npos) << part;
    }
    const ProcessResult shortHelp = Gridsnip({"-h"});
    EXPECT_EQ(shortHelp.MbrOut, help.MbrOut);
    EXPECT_EQ(shortHelp.MbrStatus, 0);

    const ProcessResult version = Gridsnip({"--version"});
    EXPECT_EQ(version.MbrOut, std::string("gridsnip ") + GRIDSNIP_VERSION + "\n");
    EXPECT_EQ(version.MbrErr, "");
    EXPECT_EQ(version.MbrStatus, 0);

    // Only as the one argument: anywhere else the words keep their old meaning.
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"--help", "x"}, kUsage},
        {{"--version", "--help"}, kUsage},
        {{"--HELP"}, kUsage},
        {{"-help"}, kUsage},
        {{"--v"}, kUsage},
        {{""}, kUsage},
        {{"--help", "4.9", "3.2", "4.1"}, "Coordinate '--help' is not a number\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const ProcessResult result = Gridsnip(c.arguments, kSmallGrid);
        EXPECT_EQ(result.MbrOut, "");
        EXPECT_EQ(result.MbrErr, c.err);
        EXPECT_EQ(result.MbrStatus, 1);
    }
}

TEST(TCropCommand, ExistingOutputIsReplacedOnSuccessAndUntouchedOnError) {
    TempDir dir;
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, kSmallGrid);
    WriteFile(out, "precious\n");
    const ProcessResult outside = Gridsnip({"9", "4.9", "3.2", "4.1", in, out});
    EXPECT_EQ(outside.MbrErr, "Ordinate is out of range in TAxis::GetIndex\n");
    EXPECT_EQ(outside.MbrStatus, 1);
    EXPECT_EQ(ReadFile(out), "precious\n");

    const std::string fresh = dir.Path("fresh.asc");
    EXPECT_EQ(Gridsnip({"9", "4.9", "3.2", "4.1", in, fresh}).MbrStatus, 1);
    EXPECT_FALSE(FileExists(fresh));

    const ProcessResult ok = Gridsnip({"2.6", "4.9", "3.2", "4.1", in, out});
    EXPECT_EQ(ok.MbrStatus, 0);
    EXPECT_EQ(ReadFile(out), kWindow);

    const std::string badFolder = dir.Path("none/out.asc");
    const ProcessResult noFolder = Gridsnip({"2.6", "4.9", "3.2", "4.1", in, badFolder});
    EXPECT_EQ(noFolder.MbrErr, "Unable to open file " + badFolder + "\n");
    EXPECT_EQ(noFolder.MbrStatus, 1);
}

TEST(TCropCommand, NumbersAreWrittenByTheExactRule) {
    // Guards the output rule: 15 digits lost values that need 16 or 17
    // (1721.0031195746528283 came out as 1721.00311957465) and the cell size
    // 0.008333333333333333; six would move the corner by half a cell.
    const std::string grid =
        "ncols 4\nnrows 1\nxllcorner -120.000416666667\nyllcorner 38.000416666667\n"
        "cellsize 0.008333333333333333\nNODATA_value -9999\n"
        "1721.0031195746528283 0.30000000000000004 674.79 -9999\n";
    const double corners[4] = {-120, 38.005, -119.97, 38.001};
    const std::vector<std::string> arguments = {"-120", "38.005", "-119.97", "38.001"};
    const ProcessResult window = Gridsnip(arguments, grid);
    EXPECT_EQ(window.MbrErr, "");
    EXPECT_EQ(window.MbrOut, TCropReference::Plain(grid, corners).MbrStrOut);
    EXPECT_NE(window.MbrOut.find("\ncellsize 0.008333333333333333\n"), std::string::npos);
    EXPECT_NE(window.MbrOut.find("\n1721.0031195746528 0.30000000000000004 674.79 -9999 \n"),
              std::string::npos)
        << window.MbrOut;
}

TEST(TCropCommand, BundledSampleCrops) {
    const std::string sample = std::string(GRIDSNIP_EXAMPLES_DIR) + "/sample.asc";
    const ProcessResult whole = Gridsnip({"-120.999", "38.249", "-119.334", "37.001", sample});
    ASSERT_EQ(whole.MbrErr, "");
    const auto source = std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(sample));
    const auto cut = LoadText(whole.MbrOut);
    EXPECT_EQ(cut->MbrLngXDim, source->MbrLngXDim);
    EXPECT_EQ(cut->MbrLngYDim, source->MbrLngYDim);
    EXPECT_EQ(Values(cut.get()), Values(source.get()));
    EXPECT_EQ(cut->MbrDblNoData, source->MbrDblNoData);
}

TEST(TCropCommand, RunsInMemoryWithTheSameResults) {
    // The command's entry is usable on any input and output, as the fuzzers use it.
    const char* argv[] = {"gridsnip", "2.6", "4.9", "3.2", "4.1"};
    for (bool positional : {false, true}) {
        TMemoryInput in(kSmallGrid, 4096, positional);
        TMemoryOutput out;
        std::ostringstream err;
        EXPECT_EQ(TCropCommand::Run(5, argv, in, out, err), 0);
        EXPECT_EQ(out.MbrStrText, kWindow);
        EXPECT_TRUE(out.MbrBoolFinished);
        EXPECT_EQ(err.str(), "");
    }
}

// Regression: corners were read by atof, so a typo passed for a corner: "-120,496"
// cut a window from -120 with exit status 0, and "abc" was 0. A corner must be
// wholly a finite decimal number; the first one that is not ends the run before
// the input is opened, and nothing is written.
TEST(TCropCommand, CornersMustBeWhollyNumbers) {
    TempDir dir;
    const std::string missing = dir.Path("missing.asc");
    const std::string in = dir.Path("in.asc"), out = dir.Path("out.asc");
    WriteFile(in, kSmallGrid);
    const char* const refused[] = {"-120,496", "abc",  "1.2.3", "12abc",      "",  "nan",
                                   "inf",      "0x10", "1e999", "-1e999",     " ", "1e",
                                   "+-1",      "-inf", "5 5",   "1.5\xc2\xa0"};
    const std::vector<std::string> good = {"2.6", "4.9", "3.2", "4.1"};
    int position = 0;
    for (const char* word : refused) {
        SCOPED_TRACE(std::string("'") + word + "'");
        std::vector<std::string> arguments = good;
        arguments[static_cast<std::size_t>(position++ % 4)] = word;
        const std::string message = std::string("Coordinate '") + word + "' is not a number\n";
        // Before the input is opened: its own message never shows.
        std::vector<std::string> withMissing = arguments;
        withMissing.push_back(missing);
        const ProcessResult first = Gridsnip(withMissing);
        EXPECT_EQ(first.MbrErr, message);
        EXPECT_EQ(first.MbrOut, "");
        EXPECT_EQ(first.MbrStatus, 1);
        // Nothing read from standard input, no output file made.
        std::vector<std::string> toFile = arguments;
        toFile.insert(toFile.end(), {in, out});
        const ProcessResult second = Gridsnip(toFile, kSmallGrid);
        EXPECT_EQ(second.MbrErr, message);
        EXPECT_EQ(second.MbrStatus, 1);
        EXPECT_FALSE(FileExists(out));
    }
    // The first bad argument in order; the usage message still comes first.
    EXPECT_EQ(Gridsnip({"2.6", "x", "y", "4.1", missing}).MbrErr,
              "Coordinate 'x' is not a number\n");
    EXPECT_EQ(Gridsnip({"2.6", "4.9", "3.2", "1,5", missing}).MbrErr,
              "Coordinate '1,5' is not a number\n");
    EXPECT_EQ(Gridsnip({"x", "y", "z"}).MbrErr, kUsage);

    // Taken: any decimal form of the number, white space around it, underflow
    // as zero; each gives the window of its plain form.
    const std::string grid =
        "ncols 4\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 0.25\nNODATA_value -9999\n"
        "1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 15 16\n";
    const std::string sample = std::string(GRIDSNIP_EXAMPLES_DIR) + "/sample.asc";
    const struct {
        std::vector<std::string> taken, plain;
    } taken[] = {
        {{"-1.20496e2", "37.996", "-120.446", "37.962"},
         {"-120.496", "37.996", "-120.446", "37.962"}},
        {{" -120.496", "+37.996", "-120.446\t", "\n37.962 "},
         {"-120.496", "37.996", "-120.446", "37.962"}},
        {{".5", "+.9", "1E-400", "-2e-324"}, {"0.5", "0.9", "0", "0"}},
        {{"0.50", "9e-1", "1", "0000.1"}, {"0.5", "0.9", "1", "0.1"}},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.taken[0] + " " + c.taken[1] + " " + c.taken[2] + " " + c.taken[3]);
        const bool onSample = c.plain[0] == "-120.496";
        std::vector<std::string> a = c.taken, b = c.plain;
        if (onSample) {
            a.push_back(sample);
            b.push_back(sample);
        }
        const ProcessResult got = Gridsnip(a, onSample ? "" : grid);
        const ProcessResult want = Gridsnip(b, onSample ? "" : grid);
        EXPECT_EQ(got.MbrErr, "");
        EXPECT_EQ(got.MbrStatus, 0);
        EXPECT_NE(got.MbrOut.find("ncols "), std::string::npos);
        EXPECT_EQ(got.MbrOut, want.MbrOut);
    }
}
