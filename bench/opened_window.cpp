// opened_window: a window read from a grid file opened once, against a fresh LoadARCGISWindow.
//
//   opened_window GRID.asc NW-X NW-Y SE-X SE-Y RUNS
//
// Opens the grid once (TARCGISGridFile::Open, timed as "open"), then reads the
// window RUNS times from it ("opened") and RUNS times by a fresh
// LoadARCGISWindow ("fresh"); prints each as the median seconds of a read,
// with the windows' sum (so that no work can be left out).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gridsnip/files/TARCGISFileTools.h>
#include <gridsnip/files/TARCGISGridFile.h>
#include <gridsnip/grid/TGridError.h>

namespace {

double Sum(const TMap* map) {
    double sum = 0;
    for (const auto& row : map->MbrVecValues) {
        for (double v : row) {
            sum += v;
        }
    }
    return sum;
}

template <typename Read>
double Median(int runs, double& sum, Read read) {
    std::vector<double> seconds;
    for (int k = 0; k < runs; ++k) {
        const auto start = std::chrono::steady_clock::now();
        sum += read();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: opened_window GRID.asc NW-X NW-Y SE-X SE-Y RUNS\n");
        return 2;
    }
    try {
        const std::string name = argv[1];
        TPoint northWest(std::atof(argv[2]), std::atof(argv[3]));
        TPoint southEast(std::atof(argv[4]), std::atof(argv[5]));
        const int runs = std::max(1, std::atoi(argv[6]));
        double sum = 0;
        std::unique_ptr<TARCGISGridFile> file;
        const double open = Median(1, sum, [&] {
            file.reset(TARCGISGridFile::Open(name));
            return 0.0;
        });
        const double opened = Median(runs, sum, [&] {
            return Sum(std::unique_ptr<TMap>(file->LoadWindow(&northWest, &southEast)).get());
        });
        const double fresh = Median(runs, sum, [&] {
            return Sum(std::unique_ptr<TMap>(
                           TARCGISFileTools::LoadARCGISWindow(name, &northWest, &southEast))
                           .get());
        });
        std::printf("open %.4f\nopened %.4f\nfresh %.4f\nsum %.17g\n", open, opened, fresh, sum);
    } catch (const TGridError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
