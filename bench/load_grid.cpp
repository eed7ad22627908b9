// load_grid: loads a whole grid by name, or a window of it, once, as a library user would.
//
//   load_grid GRID.asc [NW-X NW-Y SE-X SE-Y]
//
// Prints the loaded map's dimensions and the sum of its values (so that no
// work can be left out); bench/run.sh times the process and its peak memory.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <gridsnip/files/TARCGISFileTools.h>
#include <gridsnip/grid/TGridError.h>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: load_grid GRID.asc [NW-X NW-Y SE-X SE-Y]\n");
        return 2;
    }
    try {
        std::unique_ptr<TMap> map;
        if (argc == 2) {
            map.reset(TARCGISFileTools::LoadARCGISFile(std::string(argv[1])));
        } else {
#ifdef LOAD_GRID_WHOLE_ONLY
            // Built so against an earlier library, the benchmark's baseline,
            // which had no window load.
            std::fprintf(stderr, "load_grid: this library has no window load\n");
            return 2;
#else
            TPoint northWest(std::atof(argv[2]), std::atof(argv[3]));
            TPoint southEast(std::atof(argv[4]), std::atof(argv[5]));
            map.reset(
                TARCGISFileTools::LoadARCGISWindow(std::string(argv[1]), &northWest, &southEast));
#endif
        }
        double sum = 0;
        for (const auto& row : map->MbrVecValues) {
            for (double v : row) {
                sum += v;
            }
        }
        std::printf("%d x %d, sum %.17g\n", map->MbrLngXDim, map->MbrLngYDim, sum);
    } catch (const TGridError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
