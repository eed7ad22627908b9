// library_tour: load a window of a grid, keep the cells at or above 800,
// and write the result to standard output.
//   library_tour examples/sample.asc
#include <gridsnip/gridsnip.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: library_tour grid.asc\n";
        return 2;
    }
    try {
        // Corners a fraction of a cell inside the cells meant, never on a boundary.
        TPoint northWest(-120.496, 37.996), southEast(-120.446, 37.962);
        // The window alone is read into memory: the same grid as
        // TMapTools::Extract(LoadARCGISFile(name), ...), without the whole grid.
        const std::unique_ptr<TMap> window(
            TARCGISFileTools::LoadARCGISWindow(std::string(argv[1]), &northWest, &southEast));
        const std::unique_ptr<TMap> high(TMapTools::Threshold(window.get(), 800.0));
        std::cerr << TMapTools::CountValues(high.get(), 0.0) << " of "
                  << std::int64_t{high->MbrLngXDim} * high->MbrLngYDim << " cells below 800\n";
        std::cout.precision(15);
        TARCGISFileTools::WriteARCGISFile(high.get(), std::cout);
    } catch (const TGridError& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
