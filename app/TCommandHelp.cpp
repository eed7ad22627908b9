// TCommandHelp: the command's usage line, its help text and its version.
#include "app/TCommandHelp.h"

namespace gridsnip::detail::TCommandHelp {

// Returns a string literal, so the pointer stays valid for the whole run; TCropCommand::Run also
// throws it as the TGridError message when fewer than four arguments are given.
const char* Usage() {
    // The two adjacent literals join at compile time into one line, with no line end.
    return "Usage: gridsnip NW-Longitude NW-Latitude SE-Longitude SE-Latitude input_file "
           "output_file";
}

std::string Help() {
    // Usage() has no line end, so the first "\n" ends the usage line and the second leaves a blank
    // line before the description.
    return std::string(Usage()) +
           "\n"
           "\n"
           "Cuts the window between two corners out of an ArcGIS ASCII grid and writes it\n"
           "as an ArcGIS ASCII grid again, every value exact.\n"
           "\n"
           "  NW-Longitude NW-Latitude  X and Y of the north-west corner\n"
           "  SE-Longitude SE-Latitude  X and Y of the south-east corner (the two corners\n"
           "                            may come in either order)\n"
           "  input_file                optional: the grid; standard input when left out\n"
           "  output_file               optional: the file the window goes to, created or\n"
           "                            replaced; standard output when left out\n"
           "\n"
           "The window holds every cell from the one that holds the first corner to the\n"
           "one that holds the second. A corner on a cell boundary takes the cell east or\n"
           "north of it, and a corner outside the grid is refused: give corners a\n"
           "fraction of a cell inside the cells you mean.\n"
           "\n"
           "The header has one form only: ncols, nrows, xllcorner, yllcorner, cellsize\n"
           "and NODATA_value (or nodata_value), all six, in this order, tags in lower\n"
           "case; a grid placed by xllcenter and yllcenter is not read.\n"
           "\n"
           "gridsnip --help (or -h) prints this text, gridsnip --version the version.\n"
           "Every message, its causes and the fix: man gridsnip (gridsnip.txt in the\n"
           "Windows package).\n";
}

std::string Version() {
    // GRIDSNIP_VERSION must expand to text that can be appended to a std::string, such as a string
    // literal; the build has to define it or this line does not compile.
    return std::string("gridsnip ") + GRIDSNIP_VERSION + "\n";
}

}  // namespace gridsnip::detail::TCommandHelp
