// TCommandLine on POSIX systems: the arguments as they are.
#include "app/TCommandLine.h"

namespace gridsnip::detail::TCommandLine {

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace gridsnip::detail::TCommandLine
