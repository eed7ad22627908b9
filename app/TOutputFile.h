// TOutputFile: standard output, or a named file replaced only once the window is whole.
#pragma once

#include <string>

#include <sys/stat.h>
#include "app/TOutput.h"

#include "files/TInput.h"

namespace gridsnip::detail {

// Standard output is written in place; write is retried after EINTR and, on
// non-blocking output, waits with poll after EAGAIN. A closed pipe raises
// SIGPIPE, which ends the command by its default action; where SIGPIPE is
// ignored the write fails and throws like any other failure: "Unable to write
// to standard output".
//
// A named file is opened through the kernel, so that its permission and link
// checks apply (a link the kernel would not follow is refused), and judged by
// what was opened, not by its name. A FIFO, a device, or the file behind one
// of the command's standard streams (/dev/stdout, /dev/fd/1) is written in
// place. A regular file, or a name with no file yet, gets the window through a
// new temporary file in the target's folder, which is synced and renamed over
// the target by Finish, after the last byte was written and the file closed
// without error; a symbolic link stays, and the file it points to gets the
// window. A replaced file keeps its permission bits (and its owner, where the
// user may give it); a new one gets 0666 less the umask. Until Finish
// succeeds the target keeps its old content; the destructor removes the
// temporary file, and so does any signal that ends the command meanwhile
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE,
// unless ignored; each then ends the command as it would have).
//
// The input file is never written in place: given as `input`, it may be the
// target only as a regular file replaced by rename (after it was read whole),
// never through a standard stream. The stand-in of a standard stream that was
// closed at start (TStandardStreams) is never a target.
//
// Throws "Unable to open file NAME" for an empty name, a folder, a link the
// kernel will not follow (a loop, a protected link), a file the user may not
// write, the input or a stand-in as above, or a temporary file (or a file
// written in place) that cannot be made; "Unable to write file NAME" for any
// later failure; each a TSystemError with the errno of the call that failed
// (0 where none did: the input refused as the output).
//
// On Windows (TOutputFileWindows.cpp; the above is TOutputFilePosix.cpp) the
// name is UTF-8, opened by its UTF-16 form. Whatever bears it is first opened
// for writing as it is: a folder, a read-only file or one another program
// holds open without sharing gives "Unable to open file NAME"; a pipe or a
// device (NUL) is written in place. A disk file, or none yet, gets the window
// through a temporary file in its folder, flushed and moved over it with
// MoveFileExW (replace-existing, write-through) by Finish; a target that
// cannot be replaced then (held open without delete sharing, the input
// itself) gives "Unable to write file NAME" and keeps its content. The
// temporary file is removed by the destructor, and on Ctrl-C, Ctrl-Break or
// the console's closing by a console control handler. A reader that closes
// standard output's pipe gives "Unable to write to standard output".
class TOutputFile : public TOutput {
  public:
    // Standard output.
    TOutputFile();
    // The named file; nothing is opened before Open.
    explicit TOutputFile(const std::string& name);
    ~TOutputFile() override;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // The file the command reads: never written, in place or through
    // standard output.
    void Protect(const TInput& input) override;
    // Leaves the process's signal handlers alone: for a host that handles
    // signals itself (an interpreter), which must then see that the
    // destructor runs. Called before Open.
    void LeaveSignals() { MbrBoolSignals = false; }
    // Creates the temporary file (or opens the file written in place).
    void Open();
    void Write(const char* data, std::size_t size) override;
    void Finish() override;

  private:
    // The write message, with the errno of the failed call (0: none failed).
    [[noreturn]] void FailWrite(int error) const;
    // Whether descriptor `fd` is open on the input given to Protect.
    bool IsInput(int fd) const;

    int MbrIntFd;
    std::string MbrStrName;        // as given
    bool MbrBoolStandard = false;  // standard output, not a named file
    TInput::TFileId MbrInput;      // the file read, when MbrBoolInput
    bool MbrBoolInput = false;
    std::string MbrStrTarget;     // the file renamed over: the name, links followed
    std::string MbrStrTemporary;  // empty when written in place
    bool MbrBoolOpen = false;
    bool MbrBoolSignals = true;  // a signal that ends the process removes the temporary file
    std::string MbrStrCreated;   // a file made empty through a link, until it is filled
    struct stat MbrCreated {};
};

}  // namespace gridsnip::detail
