// The list of live temporary files: removed on a signal, which then goes on to the handler before.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "files/TOutputFile.h"

using gridsnip::detail::TOutputFile;

namespace {

volatile sig_atomic_t gNoted = 0;

extern "C" void Note(int) {
    gNoted = 1;
}

// Files in `folder`.
int Count(const std::string& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

// In a child of its own: a handler of the program's for SIGUSR1, an output
// file made (its temporary file beside the target), then SIGUSR1. 0 when the
// temporary file is gone, the program's handler ran and the process lives on.
void SignalWithAHandlerBefore(const std::string& folder) {
    signal(SIGUSR1, Note);
    TOutputFile output(folder + "/out.asc");
    output.Open();
    const int made = Count(folder);
    raise(SIGUSR1);
    std::_Exit(made == 1 && Count(folder) == 0 && gNoted == 1 ? 0 : 1);
}

}  // namespace

TEST(TLiveTemporaryFiles, ASignalRemovesTheFilesAndGoesOnToTheHandlerBefore) {
    // Guards the signal chain: the handler that removes temporary files must
    // hand the signal on to the one that was there before, not replace it.
    TempDir dir;
    EXPECT_EXIT(SignalWithAHandlerBefore(dir.Path("")), ::testing::ExitedWithCode(0), "");
}
