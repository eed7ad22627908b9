// TCommandLine: the command's arguments as UTF-8 text.
#pragma once

#include <string>
#include <vector>

namespace gridsnip::detail {

namespace TCommandLine {

// The arguments main was given, the command's name first. On POSIX their
// bytes as they are; on Windows (TCommandLineWindows.cpp) taken again from
// the wide-character command line and made UTF-8, since main's narrow
// arguments lose every character outside the code page.
std::vector<std::string> Arguments(int argc, char** argv);

}  // namespace TCommandLine

}  // namespace gridsnip::detail
