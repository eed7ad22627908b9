// TCommandLine on Windows: the wide-character command line, made UTF-8.
#include "app/TCommandLine.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "files/TWideText.h"

namespace gridsnip::detail::TCommandLine {

std::vector<std::string> Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(TWideText::ToUtf8(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

}  // namespace gridsnip::detail::TCommandLine
