// TCropCommand: the gridsnip command, runnable on any input and output.
#pragma once

#include <functional>
#include <ostream>

#include "files/TCropEngine.h"
#include "files/TInput.h"
#include "files/TOutput.h"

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
    // grid from the file named `inputName` (`*standardInput` when null), the
    // window to the file named `outputName` (`*standardOutput` when null);
    // each stream may be null when its name is given.
    // Throws what Run reports (TGridError, TSystemError for a file, and
    // std::bad_alloc; TReadCancelled when the options' flag stops the read).
    // `host` null: the command's own handling of signals (one that ends the
    // process removes a temporary output file first). Otherwise the process's
    // signal handlers are left alone, for a host that handles signals itself,
    // and `*host` runs once a named output is flushed, just before it replaces
    // its target: it throws to keep the old file (TOutputFile::LeaveSignals,
    // TOutputFile::BeforeReplace).
    static void Crop(double nwX, double nwY, double seX, double seY, const char* inputName,
                     const char* outputName, TInput* standardInput, TOutput* standardOutput,
                     const TCropEngine::TOptions& options,
                     const std::function<void()>* host = nullptr);

  private:
    // Writes the help text or the version to `standardOutput` when `word` asks
    // for one, and says whether it did; throws what the output throws.
    static bool Informs(const char* word, TOutput& standardOutput);
};

}  // namespace gridsnip::detail
