// gridsnip: cuts a rectangular window out of an ArcGIS ASCII grid.
#include <iostream>

#include "app/TCropCommand.h"
#include "app/TOutputFile.h"
#include "app/TStandardStreams.h"
#include "files/TInputFile.h"

using gridsnip::detail::TCropCommand;
using gridsnip::detail::TInputFile;
using gridsnip::detail::TOutputFile;
using gridsnip::detail::TStandardStreams;

int main(int argc, char** argv) {
    if (!TStandardStreams::Secure()) {
        std::cerr << "Unable to open file /dev/null" << std::endl;
        return 1;
    }
    TInputFile standardInput;
    TOutputFile standardOutput;
    return TCropCommand::Run(argc, argv, standardInput, standardOutput, std::cerr);
}
