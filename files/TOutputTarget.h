// TOutputTarget: what bears an output file's name, judged by what the system opens.
#pragma once

#include <string>

#include <sys/stat.h>

#include "files/TInput.h"

namespace gridsnip::detail {

// The name is opened through the kernel, as a shell's `>` opens it (for
// writing, created if missing, never emptied), so that its permission and link
// checks apply (a link the kernel would not follow is refused), and judged by
// what was opened, not by its name. A FIFO, a device, or the file behind one
// of the command's standard streams (/dev/stdout, /dev/fd/1) is written in
// place. A regular file, or a name with no file yet, is replaced: a new file
// is renamed over Path(), which is the name with its links followed (a
// symbolic link stays, the file it points to is replaced), and must be the
// very file the kernel opened. A link to a file still to be made has that
// file made through the kernel's checks first, and removed again by the
// destructor, if still empty, unless Replaced was called.
//
// The input file is never written in place: given as `input`, it may be the
// target only as a regular file replaced by rename (after it was read whole),
// never through a standard stream or a descriptor's alias (/dev/fd/5). The
// stand-in of a standard stream that was closed at start (TStandardStreams) is
// never a target.
//
// On Windows (TOutputTargetWindows.cpp; the above is TOutputTargetPosix.cpp)
// the name is UTF-8, opened by its UTF-16 form. Whatever bears it is opened
// for writing as it is: a folder, a read-only file or one another program
// holds open without sharing is refused; a pipe or a device (NUL) is written
// in place; a disk file, or none yet, is replaced under its name.
class TOutputTarget {
  public:
    // Nothing is opened before Open.
    explicit TOutputTarget(const std::string& name) : MbrStrName(name), MbrStrPath(name) {}
    ~TOutputTarget();
    TOutputTarget(const TOutputTarget&) = delete;
    TOutputTarget& operator=(const TOutputTarget&) = delete;

    // Opens and judges what bears the name; `input` is the identity of the
    // file the run reads, or null. Throws "Unable to open file NAME"
    // (FailOpen) for an empty name, a folder, a link the kernel will not
    // follow (a loop, a protected link), a file the user may not write, the
    // input or a stand-in as above.
    void Open(const TInput::TFileId* input);
    // True: written in place, through TakeDescriptor(); false: replaced by a
    // new file renamed over Path().
    bool InPlace() const { return MbrBoolInPlace; }
    // The descriptor to write in place, now the caller's to close.
    int TakeDescriptor();
    // The path the new file is renamed over.
    const std::string& Path() const { return MbrStrPath; }
    // Gives the new file open on `fd` what the replaced file had: its
    // permission bits, and its owner where the user may give it (root may;
    // others get the file as their own, as an editor that saves by renaming
    // does); a file new to the name gets 0666 less the umask. Returns 0, or
    // the errno of the failure. (Windows: nothing to give.)
    int Dress(int fd) const;
    // The new file took the target's place: a file made through a link is
    // filled and stays.
    void Replaced() { MbrStrCreated.clear(); }

    // Throws TSystemError("Unable to open file NAME", error).
    [[noreturn]] void FailOpen(int error) const;
    // True when the process's standard output is open on the file `input` as
    // a file (1<> input, >> input): writing it would write into the input.
    static bool StandardOutputIsInput(const TInput::TFileId& input);

  private:
    // Whether descriptor `fd` is open on the file `input` (false for null).
    static bool IsInput(int fd, const TInput::TFileId* input);

    std::string MbrStrName;  // as given
    int MbrIntFd = -1;       // written in place: the descriptor, until taken
    bool MbrBoolInPlace = false;
    std::string MbrStrPath;       // replaced: the file renamed over
    bool MbrBoolExisted = false;  // replaced: a file bore the path, as MbrStatus says
    struct stat MbrStatus {};
    std::string MbrStrCreated;  // a file made empty through a link, until it is replaced
};

}  // namespace gridsnip::detail
