// TCommandHelp: the command's usage line, its help text and its version.
#pragma once

#include <string>

namespace gridsnip::detail {

// The texts the command prints about itself. The usage line is also the
// message of a command line with fewer than four arguments; it names both
// file arguments although either may be left out, which the help text says.
namespace TCommandHelp {

// "Usage: gridsnip NW-Longitude NW-Latitude SE-Longitude SE-Latitude
// input_file output_file", without a line end.
const char* Usage();
// What `gridsnip --help` prints: the usage line, the arguments (which are
// optional), the header's rules in short and where the manual is; each line
// ends with a line end.
std::string Help();
// What `gridsnip --version` prints: "gridsnip VERSION" and a line end,
// VERSION being the project's version the build was configured with.
std::string Version();

}  // namespace TCommandHelp

}  // namespace gridsnip::detail
