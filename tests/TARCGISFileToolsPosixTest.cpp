// The file forms on POSIX devices: a full device, a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <thread>

#include "TestSupport.h"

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
