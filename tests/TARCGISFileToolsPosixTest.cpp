// The file forms on POSIX devices: a full device, a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "files/TGridFileWriter.h"

TEST(TARCGISFileToolsPosix, WritesThatFailAreReported) {
    TempDir dir;
    const auto map = LoadText(kSmallGrid);
    EXPECT_EQ(
        MessageOf([&] { TARCGISFileTools::WriteARCGISFile(map.get(), std::string("/dev/full")); }),
        "Unable to write file /dev/full");
    // A failed write stops a list there: the file after it is not touched.
    const std::string d = dir.Path("d.asc");
    TMap* maps[] = {map.get(), map.get()};
    EXPECT_EQ(MessageOf([&] {
                  TARCGISFileTools::WriteFileList({maps[0], maps[1]}, {"/dev/full", d});
              }),
              "Unable to write file /dev/full");
    EXPECT_FALSE(FileExists(d));
}

// Text made on several threads: a write that fails midway, met by whichever
// thread hands its band on then, is reported as the one-thread writer reports
// it, by the library's file form and by the grid file writer.
TEST(TARCGISFileToolsPosix, WritesThatFailMidwayOnSeveralThreadsAreReported) {
    const std::size_t rows = 300, columns = 700;  // several MiB of text
    std::vector<std::vector<double>> values(rows, std::vector<double>(columns));
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < columns; ++x) {
            values[y][x] = (static_cast<double>(y * columns + x) + 0.5) / 3;
        }
    }
    const auto map = Grid(0.5, values);
    EXPECT_EQ(
        MessageOf([&] { TARCGISFileTools::WriteARCGISFile(map.get(), std::string("/dev/full")); }),
        "Unable to write file /dev/full");
    std::vector<double> block;
    for (const auto& row : values) {
        block.insert(block.end(), row.begin(), row.end());
    }
    EXPECT_EQ(MessageOf([&] {
                  gridsnip::detail::TGridFileWriter writer("/dev/full", rows, columns, 0, 0, 1,
                                                           -9999, true);
                  writer.Bands({3, 1000});
                  writer.WriteRows(block.data(), rows);
              }),
              "Unable to write file /dev/full");
}

TEST(TARCGISFileToolsPosix, FifoIsReadOnceInOrder) {
    TempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { WriteFile(fifo, kSmallGrid); });
    const std::unique_ptr<TMap> piped(TARCGISFileTools::LoadARCGISFile(fifo));
    writer.join();
    const auto expected = LoadText(kSmallGrid);
    EXPECT_EQ(Values(piped.get()), Values(expected.get()));
    EXPECT_EQ(WriteText(piped.get()), WriteText(expected.get()));
}
