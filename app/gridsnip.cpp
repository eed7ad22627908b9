// gridsnip: cuts a rectangular window out of an ArcGIS ASCII grid.
#include <iostream>
#include <string>
#include <vector>

#include "app/TCommandLine.h"
#include "app/TCropCommand.h"
#include "files/TInputFile.h"
#include "files/TOutputFile.h"
#include "files/TStandardStreams.h"

namespace TCommandLine = gridsnip::detail::TCommandLine;
namespace TCropCommand = gridsnip::detail::TCropCommand;
using gridsnip::detail::TInputFile;
using gridsnip::detail::TOutputFile;
namespace TStandardStreams = gridsnip::detail::TStandardStreams;

int main(int argc, char** argv) {
    // When TStandardStreams::Secure reports failure, the program exits with status 1 before any
    // argument is read.
    if (!TStandardStreams::Secure()) {
        std::cerr << "Unable to open file /dev/null" << std::endl;
        return 1;
    }
    const std::vector<std::string> arguments = TCommandLine::Arguments(argc, argv);
    // Each pointer refers into a string held by arguments, so arguments must stay alive until Run
    // returns.
    std::vector<const char*> words;
    for (const std::string& argument : arguments) {
        words.push_back(argument.c_str());
    }
    // The trailing null ends the array the way argv is ended, while the count passed to Run leaves
    // it out.
    words.push_back(nullptr);
    TInputFile standardInput;
    // A default TOutputFile writes to descriptor 1, standard output.
    TOutputFile standardOutput;
    return TCropCommand::Run(static_cast<int>(arguments.size()), words.data(), standardInput,
                             standardOutput, std::cerr);
}
