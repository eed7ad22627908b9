// TOutputFile: standard output, or a named file replaced only once the window is whole.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "files/TInput.h"
#include "files/TOutput.h"
#include "files/TOutputTarget.h"
#include "files/TTemporaryFile.h"

namespace gridsnip::detail {

// Standard output is written in place; write is retried after EINTR and, on
// non-blocking output, waits with poll after EAGAIN. A closed pipe raises
// SIGPIPE, which ends the command by its default action; where SIGPIPE is
// ignored the write fails and throws like any other failure: "Unable to write
// to standard output". (Windows has no SIGPIPE: a reader that closes the pipe
// is a failed write.)
//
// A named file is what TOutputTarget finds under its name: written in place
// (a FIFO, a device, the file behind a standard stream), or replaced by a
// TTemporaryFile in the target's folder, which Finish flushes and renames over
// the target once the last byte was written. A replaced file keeps its
// permission bits (and its owner, where the user may give it); a new one gets
// 0666 less the umask. Until Finish succeeds the target keeps its old content;
// the destructor removes the temporary file, and so does any signal that ends
// the command meanwhile (TLiveTemporaryFiles), unless LeaveSignals was called.
//
// Throws "Unable to open file NAME" for what TOutputTarget refuses and for a
// temporary file that cannot be made; "Unable to write file NAME" for any
// later failure (a write, the flush, the rename, the flush of the folder after
// the rename, which leaves the new file in place); each a TSystemError with
// the errno of the call that failed (on Windows the system's error mapped to
// the nearest errno; 0 where no call failed: the input refused as the output).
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
    // `check` runs once the temporary file is flushed and closed, just before
    // it is renamed over the target: if it throws, the old file stays, the
    // temporary file goes (with the destructor) and the exception passes on.
    // From the rename on nothing stops the output: a host that stops work on
    // a signal (an interpreter's Ctrl-C) looks at its signals here, and after
    // the rename lets them wait until the call is over.
    void BeforeReplace(std::function<void()> check) { MbrBeforeReplace = std::move(check); }
    // Opens what bears the name and, unless it is written in place, makes the
    // temporary file.
    void Open();
    void Write(const char* data, std::size_t size) override;
    void Finish() override;

  private:
    // One write of the platform's (TOutputFilePosix.cpp, TOutputFileWindows.cpp)
    // of at most `size` (> 0) bytes: how many went out, 0 to try again; a
    // failure throws FailWrite.
    std::size_t WriteSome(const char* data, std::size_t size);
    // Closes descriptor `fd`: 0, or the errno of the failure.
    static int CloseDescriptor(int fd);
    // The write message, with the errno of the failed call (0: none failed).
    [[noreturn]] void FailWrite(int error) const;

    std::string MbrStrName;        // as given
    bool MbrBoolStandard = false;  // standard output, not a named file
    TInput::TFileId MbrInput;      // the file read, when MbrBoolInput
    bool MbrBoolInput = false;
    bool MbrBoolSignals = true;  // a signal that ends the process removes the temporary file
    std::function<void()> MbrBeforeReplace;
    std::optional<TOutputTarget> MbrTarget;
    std::optional<TTemporaryFile> MbrTemporary;  // when the target is replaced
    int MbrIntFd = -1;  // where Write writes: 1, the target's in place, or the temporary file's
    bool MbrBoolOpen = false;
};

}  // namespace gridsnip::detail
