// TCropCommand: the gridsnip command, runnable on any input and output.
#pragma once

#include <ostream>

#include "app/TCropEngine.h"
#include "app/TOutput.h"
#include "files/TInput.h"

namespace gridsnip::detail {

// gridsnip NW-Longitude NW-Latitude SE-Longitude SE-Latitude [input_file [output_file]]
//
// Four arguments: grid from `standardInput`, window to `standardOutput`. Five,
// or seven and more: grid from the named file, window to `standardOutput`.
// Six: window to the file named last, which is replaced only once the window
// is whole (TOutputFile). Each coordinate must be wholly a finite decimal
// number (white space around it allowed), checked in order before the input is
// opened: else "Coordinate 'ARG' is not a number". The crop is
// TCropEngine's. Every error is written to `err` as one line and gives exit
// status 1; nothing reaches the output before the input has been checked.
class TCropCommand {
  public:
    // Runs the command over argv[1] .. argv[argc - 1]; returns the exit status.
    static int Run(int argc, const char* const* argv, TInput& standardInput,
                   TOutput& standardOutput, std::ostream& err,
                   const TCropEngine::TOptions& options = {});

    // Run's work once the coordinates are converted, without its report: the
    // grid from the file named `inputName` (`standardInput` when null), the
    // window to the file named `outputName` (`standardOutput` when null).
    // Throws what Run reports (TGridError, TSystemError for a file, and
    // std::bad_alloc; TReadCancelled when the options' flag stops the read).
    // `signals` false leaves the process's signal handlers alone, for a host
    // that handles signals itself (TOutputFile::LeaveSignals).
    static void Crop(double nwX, double nwY, double seX, double seY, const char* inputName,
                     const char* outputName, TInput& standardInput, TOutput& standardOutput,
                     const TCropEngine::TOptions& options, bool signals = true);
};

}  // namespace gridsnip::detail
