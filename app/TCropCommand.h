// TCropCommand: the gridsnip command, runnable on any input and output.
#pragma once

#include <ostream>

#include "files/TInput.h"
#include "files/TOutput.h"
#include "files/TReadOptions.h"

namespace gridsnip::detail {

// gridsnip NW-Longitude NW-Latitude SE-Longitude SE-Latitude [input_file [output_file]]
// gridsnip --help | -h
// gridsnip --version
//
// One argument that is --help, -h or --version: the help text or the version
// (TCommandHelp) to `standardOutput`, exit status 0; these words mean nothing
// anywhere else.
// Four arguments: grid from `standardInput`, window to `standardOutput`. Five,
// or seven and more: grid from the named file, window to `standardOutput`.
// Six: window to the file named last, which is replaced only once the window
// is whole. The coordinates are converted in order before the input is
// opened, and the crop is made, by TGridAccess::Crop. Every error is written
// to `err` as one line and gives exit status 1; nothing reaches the output
// before the input has been checked.
namespace TCropCommand {

// Runs the command over argv[1] .. argv[argc - 1]; returns the exit status.
int Run(int argc, const char* const* argv, TInput& standardInput, TOutput& standardOutput,
        std::ostream& err, const TReadOptions& options = {});

}  // namespace TCropCommand

}  // namespace gridsnip::detail
