// TCropCommand: the gridsnip command, runnable on any input and output.
#include "app/TCropCommand.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gridsnip/grid/TGridError.h>
#include "app/TCommandHelp.h"
#include "files/TInputFile.h"
#include "files/TOutputFile.h"
#include "files/TStandardStreams.h"
#include "files/TSystemError.h"
#include "numbers/TNumberText.h"
#include "numbers/TTextKernels.h"

namespace gridsnip::detail {

namespace {

// A corner argument: wholly a decimal number by the grid values' own rule,
// white space either side allowed, and finite. A typo ("-120,496", "abc")
// must not pass for a corner and cut a wrong window.
double Coordinate(const char* argument) {
    const char* first = argument;
    const char* last = argument + std::strlen(argument);
    first = TTextKernels::SkipSpaceScalar(first, last);
    while (last != first && TTextKernels::IsSpace(last[-1])) {
        --last;
    }
    double value = 0;
    if (!TNumberText::ParseDouble(first, last, value) || !std::isfinite(value)) {
        throw TGridError(std::string("Coordinate '") + argument + "' is not a number");
    }
    return value;
}

}  // namespace

int TCropCommand::Run(int argc, const char* const* argv, TInput& standardInput,
                      TOutput& standardOutput, std::ostream& err,
                      const TCropEngine::TOptions& options) {
    // Every failure, from the engine, the machine or memory, ends up here.
    try {
        const int arguments = argc - 1;
        if (arguments == 1 && Informs(argv[1], standardOutput)) {
            return 0;
        }
        if (arguments < 4) {
            throw TGridError(TCommandHelp::Usage());
        }
        // In argument order, before the input is opened.
        const double nwX = Coordinate(argv[1]);
        const double nwY = Coordinate(argv[2]);
        const double seX = Coordinate(argv[3]);
        const double seY = Coordinate(argv[4]);
        Crop(nwX, nwY, seX, seY, arguments >= 5 ? argv[5] : nullptr,
             arguments == 6 ? argv[6] : nullptr, &standardInput, &standardOutput, options);
        return 0;
    } catch (const TGridError& error) {
        err << error.what() << std::endl;
    } catch (const std::bad_alloc&) {
        err << "Not enough memory to crop this grid" << std::endl;
    } catch (const std::exception& error) {
        err << error.what() << std::endl;
    } catch (...) {
        err << "Unexpected internal error" << std::endl;
    }
    return 1;
}

bool TCropCommand::Informs(const char* word, TOutput& standardOutput) {
    const std::string_view asked(word);
    std::string text;
    if (asked == "--help" || asked == "-h") {
        text = TCommandHelp::Help();
    } else if (asked == "--version") {
        text = TCommandHelp::Version();
    } else {
        return false;
    }
    standardOutput.Write(text.data(), text.size());
    standardOutput.Finish();
    return true;
}

void TCropCommand::Crop(double nwX, double nwY, double seX, double seY, const char* inputName,
                        const char* outputName, TInput* standardInput, TOutput* standardOutput,
                        const TCropEngine::TOptions& options, const std::function<void()>* host) {
    std::unique_ptr<TInputFile> file;
    if (inputName != nullptr) {
        file = std::make_unique<TInputFile>(inputName);
        // A closed standard stream's stand-in reopened by its alias
        // (/dev/stdin <&-) is no grid.
        TInput::TFileId id;
        if (file->Identity(id) && TStandardStreams::HoldsStandIn(id)) {
            throw TSystemError(std::string("Unable to open file ") + inputName, EBADF);
        }
    }
    TInput& input = file ? *file : *standardInput;
    if (outputName != nullptr) {
        TOutputFile output(outputName);
        if (host != nullptr) {
            output.LeaveSignals();
            output.BeforeReplace(*host);
        }
        output.Protect(input);
        TCropEngine::Crop(input, output, nwX, nwY, seX, seY, options);
    } else {
        standardOutput->Protect(input);
        TCropEngine::Crop(input, *standardOutput, nwX, nwY, seX, seY, options);
    }
}

}  // namespace gridsnip::detail
