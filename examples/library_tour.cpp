// library_tour: open a grid file once, read several windows of it, keep the
// cells at or above 800 in one, and write that window to standard output.
//   library_tour examples/sample.asc
#include <gridsnip/gridsnip.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: library_tour grid.asc\n";
        return 2;
    }
    try {
        // Checked once, on every processor; each read then costs its own cells.
        const std::unique_ptr<TARCGISGridFile> file(TARCGISGridFile::Open(argv[1]));
        std::cerr << file->GetColumns() << " x " << file->GetRows() << " cells\n";
        // Corners a fraction of a cell inside the cells meant, never on a boundary.
        TPoint northWest(-120.496, 37.996), southEast(-120.446, 37.962);
        // The same grid as TMapTools::Extract(LoadARCGISFile(name), ...),
        // without the whole grid.
        const std::unique_ptr<TMap> window(file->LoadWindow(&northWest, &southEast));
        // More windows of the same file, and a range of cells into a buffer.
        TPoint west(-120.99, 37.49), east(-120.51, 37.01);
        const std::unique_ptr<TMap> other(file->LoadWindow(&west, &east));
        std::vector<double> firstRow(static_cast<std::size_t>(file->GetColumns()));
        file->ReadCells(0, 0, file->GetColumns(), 1, firstRow.data(), firstRow.size());
        std::cerr << other->MbrLngXDim << " x " << other->MbrLngYDim << " cells in the south-west, "
                  << firstRow[0] << " in the north-west corner\n";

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
