// write_grid: times WriteARCGISFile by name of a whole grid loaded once, as a library user would.
//
//   write_grid GRID.asc OUT.asc RUNS
//
// Loads GRID.asc (not timed), then writes it to OUT.asc RUNS times and prints
// "write SECONDS BYTES": the median time of a write, the file closed, and the
// size of the file written. Write OUT.asc to a memory file system
// (/dev/shm) so that the disk does not hide the work.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gridsnip/files/TARCGISFileTools.h>
#include <gridsnip/grid/TGridError.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: write_grid GRID.asc OUT.asc RUNS\n");
        return 2;
    }
    try {
        const int runs = std::max(1, std::atoi(argv[3]));
        std::unique_ptr<TMap> map(TARCGISFileTools::LoadARCGISFile(std::string(argv[1])));
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            TARCGISFileTools::WriteARCGISFile(map.get(), std::string(argv[2]));
            times.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        std::printf("write %.4f %llu\n", times[times.size() / 2],
                    static_cast<unsigned long long>(std::filesystem::file_size(argv[2])));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write_grid: %s\n", error.what());
        return 1;
    }
    return 0;
}
