// TARCGISGridFile and the opened file beneath it: files changed after Open, threads, ranges,
// states.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gridsnip/files/TARCGISGridFile.h>
#include <gridsnip/tools/TMapTools.h>
#include "TCropReference.h"
#include "TestSupport.h"
#include "files/TCellsSink.h"
#include "files/TGridFile.h"
#include "files/TInputStreamBuf.h"
#include "files/TOpenGridFile.h"

using namespace gridsnip::detail;

namespace {

// A grid of `columns` x `rows` cells, every value `value` with `digits`
// digits after the point (so that two grids of one shape have one size).
std::string Uniform(int columns, int rows, int value, int digits = 2) {
    std::string text = "ncols " + std::to_string(columns) + "\nnrows " + std::to_string(rows) +
                       "\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    const std::string token = std::to_string(value) + "." + std::string(digits, '0') + " ";
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            text += token;
        }
        text += "\n";
    }
    return text;
}

// Waits until the file system's clock has moved past the file's times, so
// that a change made now shows in them.
void LetTheClockTick(const std::string& name) {
    struct stat before {};
    stat(name.c_str(), &before);
    for (;;) {
        const std::string probe = name + ".tick";
        WriteFile(probe, "x");
        struct stat now {};
        stat(probe.c_str(), &now);
        std::filesystem::remove(probe);
        if (now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Every value of the map equals `value`.
bool AllAre(const TMap* map, double value) {
    for (const auto& row : map->MbrVecValues) {
        for (double v : row) {
            if (v != value) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// A file changed after Open, once the clock has ticked, gives the read message
// to every read, never a value of its new content.
TEST(TARCGISGridFile, ChangedFileGivesTheReadMessageNeverNewContent) {
    TempDir dir;
    const std::string name = dir.Path("grid.asc");
    const std::string read = "Unable to read file " + name;
    struct Case {
        const char* MbrStrWhat;
        std::function<void()> MbrChange;
    } cases[] = {
        {"rewritten in place, same size",
         [&] {
             std::fstream out(name, std::ios::in | std::ios::out | std::ios::binary);
             out << Uniform(30, 20, 2);
         }},
        {"made longer", [&] { WriteFile(name, Uniform(30, 20, 2, 3)); }},
        {"made shorter", [&] { WriteFile(name, Uniform(30, 20, 2, 1)); }},
        {"replaced by a rename",
         [&] {
             WriteFile(name + ".new", Uniform(30, 20, 2));
             std::filesystem::rename(name + ".new", name);
         }},
        {"removed", [&] { std::filesystem::remove(name); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.MbrStrWhat);
        WriteFile(name, Uniform(30, 20, 1));
        const std::unique_ptr<TARCGISGridFile> file(TARCGISGridFile::Open(name));
        // Before the change, it reads.
        EXPECT_TRUE(AllAre(Own(file->Load()).get(), 1.0));
        LetTheClockTick(name);
        c.MbrChange();
        TPoint nw(3.5, 18.5), se(20.5, 2.5);
        std::vector<double> cells(30 * 20, 7.0);
        EXPECT_EQ(MessageOf([&] { Own(file->Load()); }), read);
        EXPECT_EQ(MessageOf([&] { Own(file->LoadWindow(&nw, &se)); }), read);
        EXPECT_EQ(MessageOf([&] { file->ReadCells(0, 0, 30, 20, cells.data(), cells.size()); }),
                  read);
        for (double v : cells) {
            ASSERT_NE(v, 2.0);
        }
    }
}

// Threads read one opened file at once, each its own windows.
TEST(TARCGISGridFile, SeveralThreadsReadOneFile) {
    TempDir dir;
    const std::string name = dir.Path("grid.asc");
    std::string text =
        "ncols 120\nnrows 90\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
        "NODATA_value -9999\n";
    std::mt19937 random(7);
    for (int k = 0; k < 120 * 90; ++k) {
        text += RandomPlainToken(random) + (k % 120 == 119 ? "\n" : " ");
    }
    WriteFile(name, text);
    const std::unique_ptr<TMap> whole = LoadText(text);
    const std::unique_ptr<TARCGISGridFile> file(TARCGISGridFile::Open(name));
    std::atomic<int> wrong{0}, reads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 mine(100 + static_cast<unsigned>(t));
            for (int k = 0; k < 40; ++k) {
                const std::int32_t column = static_cast<std::int32_t>(mine() % 120);
                const std::int32_t row = static_cast<std::int32_t>(mine() % 90);
                const std::int32_t columns = 1 + static_cast<std::int32_t>(mine() % (120 - column));
                const std::int32_t rows = 1 + static_cast<std::int32_t>(mine() % (90 - row));
                std::vector<double> cells(static_cast<std::size_t>(columns) * rows);
                file->ReadCells(column, row, columns, rows, cells.data(), cells.size());
                for (std::int32_t r = 0; r < rows; ++r) {
                    if (std::memcmp(&cells[static_cast<std::size_t>(r) * columns],
                                    &whole->MbrVecValues[row + r][column],
                                    sizeof(double) * columns) != 0) {
                        ++wrong;
                    }
                }
                ++reads;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(reads, 160);
}

// A narrow window of wide rows reads, for each row, about one note spacing
// and its own cells, not a fixed large piece of the row: 10 of 2000 columns
// (14 KB of text a row) with a note every 4 KiB cost less than three
// spacings a row, on one thread and in bands on two.
TEST(TARCGISGridFile, NarrowWindowReadsLittleOfEachRow) {
    // Counts the bytes read from a grid's text in memory.
    class TCountedInput : public TMemoryInput {
      public:
        using TMemoryInput::TMemoryInput;
        std::size_t ReadAt(char* to, std::size_t size, std::uint64_t offset) const override {
            const std::size_t n = TMemoryInput::ReadAt(to, size, offset);
            MbrSizeRead += n;
            return n;
        }
        mutable std::size_t MbrSizeRead = 0;
    };
    constexpr std::int32_t kRows = 40, kWidth = 10;
    constexpr std::size_t kSpacing = 4096;
    TCountedInput input(Uniform(2000, kRows, 1234, 1), std::size_t{1} << 20, true);
    TInputStreamBuf buffer(input);
    const TGridFile::THeader header = TGridFile::ReadHeader(buffer);
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        TReadOptions options;
        options.MbrIntThreads = threads;
        options.MbrSizeNoteSpacing = kSpacing;
        const TGridFile file(input, header, buffer.Taken(), options, TGridFile::kMostNotes,
                             TGridFile::kLeastSpacing);
        std::vector<double> cells(std::size_t{kRows} * kWidth);
        TCellsSink sink(cells.data());
        input.MbrSizeRead = 0;
        file.Read(TGridWindow::Cells(header, 1000, 0, kWidth, kRows), sink, options);
        EXPECT_EQ(cells, std::vector<double>(cells.size(), 1234.0));
        EXPECT_LT(input.MbrSizeRead, kRows * 3 * kSpacing);
    }
}

// A range is checked before anything is read: the buffer stays as it was.
TEST(TARCGISGridFile, ReadCellsRefusesBeforeReading) {
    TempDir dir;
    const std::string name = dir.Path("grid.asc");
    WriteFile(name, kSmallGrid);
    const std::unique_ptr<TARCGISGridFile> file(TARCGISGridFile::Open(name));
    const std::string outside = "Cells are out of range in TARCGISGridFile::ReadCells";
    const std::string small = "Buffer is too small in TARCGISGridFile::ReadCells";
    struct Case {
        std::int32_t MbrColumn, MbrRow, MbrColumns, MbrRows;
        std::size_t MbrSize;
        const std::string& MbrMessage;
    } cases[] = {
        {-1, 0, 1, 1, 8, outside},
        {0, -1, 1, 1, 8, outside},
        {0, 0, -1, 1, 8, outside},
        {0, 0, 1, -1, 8, outside},
        {0, 0, 4, 1, 8, outside},
        {2, 0, 2, 1, 8, outside},
        {0, 1, 1, 2, 8, outside},
        {4, 0, 0, 1, 8, outside},
        {0, 0, 3, 2, 5, small},
        {1, 1, 2, 1, 1, small},
        // Out of range wins over a buffer too small.
        {0, 0, 4, 2, 0, outside},
    };
    for (const Case& c : cases) {
        std::vector<double> buffer(8, 7.0);
        EXPECT_EQ(MessageOf([&] {
                      file->ReadCells(c.MbrColumn, c.MbrRow, c.MbrColumns, c.MbrRows, buffer.data(),
                                      c.MbrSize);
                  }),
                  c.MbrMessage)
            << c.MbrColumn << " " << c.MbrRow << " " << c.MbrColumns << " " << c.MbrRows;
        EXPECT_EQ(buffer, std::vector<double>(8, 7.0));
    }
    // No cells: nothing read, nothing refused.
    EXPECT_EQ(MessageOf([&] { file->ReadCells(3, 2, 0, 0, nullptr, 0); }), "");
    std::vector<double> buffer(2);
    file->ReadCells(1, 1, 2, 1, buffer.data(), buffer.size());
    EXPECT_EQ(buffer, (std::vector<double>{5, 6}));
}

// Open's own refusals: a missing file, a folder, a FIFO (without waiting for
// a writer), as LoadARCGISFile's messages or the stream's own.
TEST(TARCGISGridFile, OpenRefusesWhatIsNoRegularFile) {
    TempDir dir;
    const std::string missing = dir.Path("missing.asc"), fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::unique_ptr<TARCGISGridFile> file;
    EXPECT_EQ(MessageOf([&] { file.reset(TARCGISGridFile::Open(missing)); }),
              "Unable to open file " + missing);
    EXPECT_EQ(MessageOf([&] { file.reset(TARCGISGridFile::Open(dir.Path(""))); }),
              "Unable to open file " + dir.Path(""));
    EXPECT_EQ(MessageOf([&] { file.reset(TARCGISGridFile::Open(fifo)); }),
              "Unable to open file " + fifo + ": not a regular file");
}

// A state gives back the opened file, without checking the body again, as
// long as the file is the one saved; any other bytes are refused.
TEST(TOpenGridFile, StateRoundTrip) {
    TempDir dir;
    const std::string name = dir.Path("grid.asc");
    WriteFile(name, Uniform(40, 30, 3));
    TReadOptions options;
    options.MbrSizeNoteSpacing = 100;
    const TOpenGridFile opened(name, options);
    const std::string state = opened.State();
    const std::shared_ptr<const TOpenGridFile::TSaved> saved = TOpenGridFile::Parse(state);
    EXPECT_EQ(saved->MbrStrName, name);
    EXPECT_EQ(saved->MbrVecNotes.size(), opened.Grid().Notes().size());
    EXPECT_GT(saved->MbrVecNotes.size(), 30u);
    {
        const TOpenGridFile again(*saved);
        EXPECT_EQ(again.State(), state);
        TPoint nw(2.5, 27.5), se(30.5, 1.5);
        const std::unique_ptr<TMap> window = again.LoadWindow(&nw, &se, {});
        EXPECT_EQ(window->MbrLngXDim, 29);
        EXPECT_TRUE(AllAre(window.get(), 3.0));
    }
    // Another host: the device is not compared; this host: it is.
    TOpenGridFile::TSaved elsewhere = *saved;
    elsewhere.MbrStrHost = "another host";
    elsewhere.MbrState.MbrId.MbrSizeDevice += 1;
    EXPECT_EQ(MessageOf([&] { TOpenGridFile(elsewhere).Load({}); }), "");
    TOpenGridFile::TSaved otherDevice = *saved;
    otherDevice.MbrState.MbrId.MbrSizeDevice += 1;
    EXPECT_EQ(MessageOf([&] { TOpenGridFile{otherDevice}; }), "Unable to read file " + name);

    const std::string malformed = "Malformed grid file state in TOpenGridFile::FromState";
    std::string flipped = state;
    flipped[8] ^= 1;  // the version
    std::string lastNote = state;
    lastNote[lastNote.size() - 1] ^= 0x40;  // a note's cell beyond the grid
    for (const std::string& bad : {std::string(), std::string("gridsnip"), state.substr(0, 40),
                                   state.substr(0, state.size() - 1), state + "x", flipped,
                                   "X" + state.substr(1), lastNote}) {
        EXPECT_EQ(MessageOf([&] { TOpenGridFile::Parse(bad); }), malformed) << bad.size();
    }

    // The file changed since: refused when opened again.
    LetTheClockTick(name);
    WriteFile(name, Uniform(40, 30, 4));
    EXPECT_EQ(MessageOf([&] { TOpenGridFile{*saved}; }), "Unable to read file " + name);
}
