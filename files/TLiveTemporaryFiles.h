// TLiveTemporaryFiles: the temporary files alive in the process, removed when a signal ends it.
#pragma once

#include <filesystem>

namespace gridsnip::detail::TLiveTemporaryFiles {

// A file name as the system takes it: bytes on POSIX, UTF-16 on Windows.
using TName = std::filesystem::path::value_type;

// Lists the file named `name`, which must stay unchanged in memory until
// Leave. Each call first makes sure that the removal is in place: on POSIX a
// handler (sigaction) for every signal whose default action ends the process
// and that may be caught (SIGXFSZ aside, which the command ignores; a signal
// ignored stays ignored), which removes every listed file and then hands the
// signal on to the handler that was there before it, by putting that one back
// and raising the signal again: the default action ends the process as it
// would have, a handler of the program's runs next (a signal chain). On
// Windows a console control handler removes them on Ctrl-C, Ctrl-Break and
// the console's closing, and the system's handlers run next. An exit hook
// removes whatever is still listed when the process exits. Returns the entry
// to hand to Leave, or -1 when the list is full (nothing is listed then).
// Async-signal-safe removal: a handler only reads the list and unlinks.
int Enter(const TName* name);

// Takes the entry off the list; returns once no removal that may still read
// its name runs, so that the name's memory may go.
void Leave(int entry);

// Removes every listed file; async-signal-safe (it only reads the list and
// removes files). What the platform's handlers and the exit hook run.
void RemoveListed();

// The platform's part (TLiveTemporaryFilesPosix.cpp,
// TLiveTemporaryFilesWindows.cpp): puts the handlers and the exit hook in
// place, as Enter says (each call; cheap once they are); removes one file.
void InstallRemoval();
void RemoveFile(const TName* name);

}  // namespace gridsnip::detail::TLiveTemporaryFiles
