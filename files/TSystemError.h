// TSystemError: a file that cannot be opened, read or written, with the system's error number.
#pragma once

#include <string>

#include <gridsnip/grid/TGridError.h>

namespace gridsnip::detail {

// Thrown where the machine refuses a file: what() is the message the command
// reports ("Unable to open file NAME", "Unable to read file NAME", ...), and
// Errno() the errno of the failed call, or 0 when no call failed (a file found
// changed while it was read, an input refused as an output). Callers that know
// only TGridError see the message as before; a host that maps errors to its
// own (the Python package: FileNotFoundError, PermissionError, ...) reads the
// number.
class TSystemError : public TGridError {
  public:
    TSystemError(const std::string& message, int error);
    ~TSystemError() override;

    int Errno() const { return MbrIntErrno; }

    // The errno nearest the calling thread's last system error: errno itself
    // on POSIX (TSystemErrorPosix.cpp); on Windows (TSystemErrorWindows.cpp)
    // GetLastError() mapped as the C runtime maps it (a missing file or
    // folder ENOENT, one refused or held by another program EACCES, a full
    // disk ENOSPC, a closed pipe EPIPE, and EIO for what has no nearer one).
    static int LastError();
    // LastError() after an open of the file named `name` (UTF-8) failed,
    // except that a folder refused as a file is EISDIR on every platform
    // (Windows calls it access denied).
    static int LastOpenError(const std::string& name);

  private:
    int MbrIntErrno;
};

}  // namespace gridsnip::detail
