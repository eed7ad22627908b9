// The grid file writer: whole and band by band the same bytes, rows checked before any change,
// the check before the rename.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "files/TARCGISHeaderWriter.h"
#include "files/TGridFileWriter.h"
#include "files/TSystemError.h"
#include "numbers/TNumberWriter.h"

namespace TARCGISHeaderWriter = gridsnip::detail::TARCGISHeaderWriter;
using gridsnip::detail::TGridFileWriter;
using gridsnip::detail::TNumberWriter;
using gridsnip::detail::TSystemError;

namespace {

// The names of the files in `folder`, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder))) {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives no order, so the names are sorted before they are compared with
    // fixed lists, and a temporary file left behind would show up as an extra name.
    std::sort(names.begin(), names.end());
    return names;
}

// The text in memory, by the writers the file writer puts together.
std::string Reference(const std::vector<double>& values, std::size_t rows, std::size_t columns,
                      double west, double south, double cellSize, double noData) {
    std::ostringstream out;
    // The classic locale means that any number formatted through the stream itself gets no
    // grouping or decimal comma from a global locale.
    out.imbue(std::locale::classic());
    // This is the same header writer and row writer that TGridFileWriter puts together, both under
    // the Exact rule. The tests below compare the file's bytes with this text, which never touches
    // disk.
    TARCGISHeaderWriter::Write(out, static_cast<std::int32_t>(columns),
                               static_cast<std::int32_t>(rows), west, south, cellSize, noData,
                               TNumberWriter::TRule::Exact);
    TNumberWriter::WriteRows(out, values.data(), rows, columns, ' ', TNumberWriter::TRule::Exact);
    return out.str();
}

// Each value tests the exact rule in its own way. kSixText shows them as "2.5", "4e-300", "-0"
// (the sign of zero is kept) and "0.3333333333333333".
const std::vector<double> kSix = {1, 2.5, -3, 4e-300, -0.0, 1.0 / 3};
// The corners are padded to width 8, as in "xllcorner        2". Every value is followed by a
// blank, and each row ends in a newline.
const char* const kSixText =
    "ncols 3\nnrows 2\nxllcorner        2\nyllcorner        4\ncellsize 0.5\nNODATA_value -9999\n"
    "1 2.5 -3 \n4e-300 -0 0.3333333333333333 \n";

}  // namespace

TEST(TGridFileWriter, WritesTheCommandsText) {
    TempDir dir;
    // The arguments are 2 rows of 3 columns, west 2, south 4, cell size 0.5 and NODATA -9999,
    // which gives the header in kSixText.
    TGridFileWriter::Write(dir.Path("out.asc"), kSix.data(), 2, 3, 2, 4, 0.5, -9999, true);
    EXPECT_EQ(ReadFile(dir.Path("out.asc")), kSixText);
    // Only out.asc is left, so the temporary file the writer used is gone.
    EXPECT_EQ(Names(dir.Path("")), std::vector<std::string>{"out.asc"});
}

TEST(TGridFileWriter, BandsOfAnySizeGiveTheWholeFormsBytes) {
    // Grids of up to a few MiB of text, so that bands cross the output's
    // blocks; bands of random sizes, empty ones among them.
    std::mt19937_64 random(29);
    TempDir dir;
    for (int round = 0; round < 6; ++round) {
        // The first three rounds stay at most 7 by 5. The later ones reach 400 by 300, which is
        // large enough for bands to cross the output's blocks.
        const std::size_t rows = 1 + random() % (round < 3 ? 7 : 400);
        const std::size_t columns = 1 + random() % (round < 3 ? 5 : 300);
        std::vector<double> values(rows * columns);
        std::uniform_real_distribution<double> spread(-1e6, 1e6);
        for (double& value : values) {
            // About one value in four is a small whole number, and the rest are wide fractions, so
            // both short and long texts are written.
            value = random() % 4 == 0 ? static_cast<double>(random() % 100) : spread(random);
        }
        const double west = spread(random), south = spread(random), noData = -9999;
        // Dividing by 7 gives cell sizes whose decimals do not end, so the header's cellsize needs
        // the full exact text.
        const double cellSize = 0.001 + static_cast<double>(random() % 1000) / 7;
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
        TGridFileWriter::Write(dir.Path("whole.asc"), values.data(), rows, columns, west, south,
                               cellSize, noData, true);
        TGridFileWriter writer(dir.Path("bands.asc"), static_cast<std::int64_t>(rows),
                               static_cast<std::int64_t>(columns), west, south, cellSize, noData,
                               true);
        // The text of each call's rows made on 1 to 4 threads, in bands of
        // a few cells that divide neither rows nor calls.
        writer.Bands(
            {static_cast<unsigned>(1 + round % 4), static_cast<std::int64_t>(1 + random() % 50)});
        for (std::size_t row = 0; row < rows;) {
            // random() % 40 can be 0, so some WriteRows calls carry no rows. The std::min keeps
            // the sum exactly at rows, so Finish sees a complete grid.
            const std::size_t band = std::min<std::size_t>(random() % 40, rows - row);
            writer.WriteRows(values.data() + row * columns, band);
            row += band;
        }
        writer.Finish();
        const std::string whole = ReadFile(dir.Path("whole.asc"));
        // The whole write must equal the reference, and the banded write must equal the whole
        // write. Together these tie both paths to the same bytes.
        EXPECT_EQ(whole, Reference(values, rows, columns, west, south, cellSize, noData));
        EXPECT_EQ(ReadFile(dir.Path("bands.asc")), whole);
    }
    EXPECT_EQ(Names(dir.Path("")), (std::vector<std::string>{"bands.asc", "whole.asc"}));
}

TEST(TGridFileWriter, SizesNoHeaderHoldsAreRefusedBeforeTheFileIsTouched) {
    TempDir dir;
    const std::string target = dir.Path("out.asc");
    WriteFile(target, "old");
    // The header holds 32-bit counts, so each count must lie from 1 to 2147483647. The cases cover
    // zero, negative, one past the top, and the extremes of int64.
    const std::int64_t most = 2147483647;
    struct Case {
        std::int64_t MbrRows, MbrColumns;
    };
    for (const Case& c : {Case{0, 3}, Case{2, 0}, Case{-1, 3}, Case{2, -5}, Case{most + 1, 3},
                          Case{3, most + 1}, Case{INT64_MIN, INT64_MAX}}) {
        SCOPED_TRACE(std::to_string(c.MbrRows) + " x " + std::to_string(c.MbrColumns));
        EXPECT_EQ(
            MessageOf([&] { TGridFileWriter(target, c.MbrRows, c.MbrColumns, 0, 0, 1, 0, true); }),
            "Grid size is out of range in TGridFileWriter::TGridFileWriter");
    }
    EXPECT_EQ(
        MessageOf([&] { TGridFileWriter::Write(target, kSix.data(), 0, 3, 0, 0, 1, 0, true); }),
        "Grid size is out of range in TGridFileWriter::TGridFileWriter");
    // A size_t beyond int64 is no grid either (not a negative count).
    EXPECT_EQ(MessageOf([&] {
                  // SIZE_MAX as a column count is larger than int64 can hold. It must be refused
                  // as out of range rather than wrap to a negative value.
                  TGridFileWriter::Write(target, kSix.data(), 1, SIZE_MAX, 0, 0, 1, 0, true);
              }),
              "Grid size is out of range in TGridFileWriter::TGridFileWriter");
    // None of the refusals created or changed a file, so the old text stays and no temporary file
    // appears.
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Names(dir.Path("")), std::vector<std::string>{"out.asc"});
}

TEST(TGridFileWriter, RowsBeyondOrShortOfTheHeadersAreRefusedAndTheWriterGoesOn) {
    // Guards against a file whose header claims more or fewer rows than it
    // holds: neither is written, and the target keeps its old content.
    TempDir dir;
    const std::string target = dir.Path("out.asc");
    WriteFile(target, "old");
    TGridFileWriter writer(target, 2, 3, 2, 4, 0.5, -9999, true);
    EXPECT_EQ(MessageOf([&] { writer.WriteRows(kSix.data(), 3); }),
              "Rows past the grid's end in TGridFileWriter::WriteRows");
    // A count of SIZE_MAX must be refused and must not wrap around when it is added to the rows
    // already written.
    EXPECT_EQ(MessageOf([&] { writer.WriteRows(kSix.data(), SIZE_MAX); }),
              "Rows past the grid's end in TGridFileWriter::WriteRows");
    writer.WriteRows(kSix.data(), 1);
    // Finish refuses while only 1 of 2 rows is written. The writer stays usable afterwards.
    EXPECT_EQ(MessageOf([&] { writer.Finish(); }),
              "Rows missing before the grid's end in TGridFileWriter::Finish");
    // With 1 row left, 2 more are too many. The failed call takes none of them, as the next line's
    // single row completes the grid.
    EXPECT_EQ(MessageOf([&] { writer.WriteRows(kSix.data(), 2); }),
              "Rows past the grid's end in TGridFileWriter::WriteRows");
    // The target is unchanged until Finish succeeds, whatever was refused before.
    EXPECT_EQ(ReadFile(target), "old");
    writer.WriteRows(kSix.data() + 3, 1);
    writer.Finish();
    EXPECT_EQ(ReadFile(target), kSixText);
    EXPECT_EQ(Names(dir.Path("")), std::vector<std::string>{"out.asc"});
}

TEST(TGridFileWriter, TheCheckSeesTheWholeTextBesideTheOldFile) {
    // The check runs with the new text complete in the temporary file and the
    // old file in place; one that throws leaves the old file and, with the
    // writer, no temporary file.
    TempDir dir;
    const std::string target = dir.Path("out.asc");
    for (const bool stops : {true, false}) {
        SCOPED_TRACE(stops ? "the check throws" : "the check passes");
        WriteFile(target, "old");
        std::vector<std::string> seen;
        {
            TGridFileWriter writer(target, 2, 3, 2, 4, 0.5, -9999, true);
            writer.BeforeReplace([&] {
                for (const std::string& name : Names(dir.Path(""))) {
                    seen.push_back(name == "out.asc" ? "out.asc: " + ReadFile(target)
                                                     : "other: " + ReadFile(dir.Path(name)));
                }
                if (stops) {
                    throw TGridError("stopped");
                }
            });
            writer.WriteRows(kSix.data(), 2);
            // MessageOf gives "" when nothing is thrown, so the passing case expects an empty
            // message.
            EXPECT_EQ(MessageOf([&] { writer.Finish(); }), stops ? "stopped" : "");
        }
        EXPECT_EQ(seen,
                  (std::vector<std::string>{std::string("other: ") + kSixText, "out.asc: old"}));
        // When the check throws, the rename does not happen and the old text stays. When it
        // passes, the new text replaces it.
        EXPECT_EQ(ReadFile(target), stops ? "old" : kSixText);
        EXPECT_EQ(Names(dir.Path("")), std::vector<std::string>{"out.asc"});
    }
}

TEST(TGridFileWriter, ATargetThatCannotBeWrittenFailsBeforeAnyRow) {
    TempDir dir;
    const std::string target = dir.Path("folder");
    std::filesystem::create_directory(PathOf(target));
    try {
        // The constructor itself opens the file, so a folder as the target is refused before any
        // row is written. The TSystemError carries a nonzero errno.
        TGridFileWriter writer(target, 2, 3, 2, 4, 0.5, -9999, true);
        FAIL() << "a folder was taken as a grid file";
    } catch (const TSystemError& error) {
        EXPECT_STREQ(error.what(), ("Unable to open file " + target).c_str());
        EXPECT_NE(error.Errno(), 0);
    }
    // The failed open leaves only the folder, so no temporary file was left behind.
    EXPECT_EQ(Names(dir.Path("")), std::vector<std::string>{"folder"});
}
