// TCropCommand: the gridsnip command, runnable on any input and output.
#include "app/TCropCommand.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include <gridsnip/grid/TGridError.h>
#include "app/TCommandHelp.h"
#include "files/TGridAccess.h"

namespace gridsnip::detail::TCropCommand {

namespace {

// Writes the help text or the version to `standardOutput` when `word` asks
// for one, and says whether it did; throws what the output throws.
bool Informs(const char* word, TOutput& standardOutput) {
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

}  // namespace

int Run(int argc, const char* const* argv, TInput& standardInput, TOutput& standardOutput,
        std::ostream& err, const TReadOptions& options) {
    // Every failure, from the engine, the machine or memory, ends up here.
    try {
        const int arguments = argc - 1;
        if (arguments == 1 && Informs(argv[1], standardOutput)) {
            return 0;
        }
        if (arguments < 4) {
            throw TGridError(TCommandHelp::Usage());
        }
        TGridAccess::Crop(argv + 1, arguments >= 5 ? argv[5] : nullptr, &standardInput,
                          arguments == 6 ? argv[6] : nullptr, &standardOutput, options);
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

}  // namespace gridsnip::detail::TCropCommand
