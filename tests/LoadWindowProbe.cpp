// LoadWindowProbe: the library's window load as a process of its own, for the address-limit tests.
//
//   gridsnip_load_probe GRID [X1 Y1 X2 Y2]
//
// Prints the window's columns, rows and the sum of its values (without the
// corners, the whole grid's, by LoadARCGISFile); a failure is
// its message on standard error ("Not enough memory" for std::bad_alloc) and
// exit status 1.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

#include <gridsnip/files/TARCGISFileTools.h>

int main(int argc, char** argv) {
    if (argc != 6 && argc != 2) {
        std::fputs("usage: gridsnip_load_probe GRID [X1 Y1 X2 Y2]\n", stderr);
        return 2;
    }
    try {
        std::unique_ptr<TMap> window;
        if (argc == 2) {
            window.reset(TARCGISFileTools::LoadARCGISFile(argv[1]));
        } else {
            TPoint nw(std::atof(argv[2]), std::atof(argv[3])),
                se(std::atof(argv[4]), std::atof(argv[5]));
            window.reset(TARCGISFileTools::LoadARCGISWindow(argv[1], &nw, &se));
        }
        double sum = 0;
        for (const auto& row : window->MbrVecValues) {
            for (double v : row) {
                sum += v;
            }
        }
        std::printf("%d x %d, %.17g\n", window->MbrLngXDim, window->MbrLngYDim, sum);
        return 0;
    } catch (const std::bad_alloc&) {
        std::fputs("Not enough memory\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
}
