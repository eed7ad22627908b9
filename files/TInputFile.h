// TInputFile: a named file or standard input, read in pieces or at offsets.
#pragma once

#include <cstdint>
#include <string>

#include "files/TInput.h"

namespace gridsnip::detail {

// Regular files (also a regular file on standard input) are positional; pipes,
// FIFOs and devices are read once, in order. On POSIX read is retried after
// EINTR, and after EAGAIN on non-blocking input it waits with poll and reads
// on; on Windows a pipe whose writer closed it has ended. Any other failure
// throws "Unable to read file NAME" (a named file) or "Unable to read standard
// input", as a TSystemError with the call's error number. Each platform has a source of its own
// (TInputFilePosix.cpp, TInputFileWindows.cpp); on Windows the name is UTF-8 and the file is opened
// by its UTF-16 form, and the descriptor is the C runtime's, over the handle.
class TInputFile : public TInput {
  public:
    // Standard input, which stays open.
    TInputFile();
    // Opens the named file. Throws "Unable to open file NAME" when it cannot be
    // opened for reading or is a folder. With `fileOnly`, opening never waits
    // for a FIFO's writer (the caller refuses what is not Positional).
    explicit TInputFile(const std::string& name, bool fileOnly = false);
    ~TInputFile() override;
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    std::size_t Read(char* to, std::size_t size) override;
    bool Positional() const override { return MbrBoolPositional; }
    std::uint64_t Size() const override { return MbrLength; }
    std::size_t ReadAt(char* to, std::size_t size, std::uint64_t offset) const override;
    // Compares the file's identity (device and inode; on Windows volume and
    // file index), size, and modification and change times (to the
    // nanosecond; on Windows to 100 ns), with what they were when it was
    // opened.
    void CheckUnchanged() const override;
    [[noreturn]] void FailRead() const override;

    bool Identity(TFileId& id) const override;
    // The identity of the file any descriptor of this process is open on;
    // false when it cannot be had.
    static bool IdentityOf(int fd, TFileId& id);

    // What CheckUnchanged compares: the file's identity, size, and
    // modification and change times (seconds and nanoseconds).
    struct TState {
        TFileId MbrId;
        std::uint64_t MbrBytes = 0;
        std::int64_t MbrLngModified[2] = {0, 0}, MbrLngChanged[2] = {0, 0};
        bool operator==(const TState&) const = default;
    };
    // The state of a positional input when it was opened.
    const TState& Opened() const { return MbrOpened; }
    // Takes `state` as the state the file had when it was opened (it was
    // opened again, elsewhere or later, and must be the file it was then).
    // Throws the read message when the state now is not `state`, the device
    // compared only when `sameDevice`.
    void Require(const TState& state, bool sameDevice);
    // Names this host and its boot, so that device numbers are compared only
    // where they mean the same device ("" when they cannot be had).
    static std::string HostIdentity();
    const std::string& Name() const { return MbrStrName; }

  private:
    // The state now; false when it cannot be had.
    bool State(TState& state) const;
    // The read message, with the errno of the failed call (0: none failed).
    [[noreturn]] void FailReadWith(int error) const;
    void Describe();

    int MbrIntFd;
    bool MbrBoolOwned;
    std::string MbrStrName;  // empty for standard input
    bool MbrBoolPositional = false;
    std::uint64_t MbrBase = 0;    // where standard input stood when it was taken over
    std::uint64_t MbrLength = 0;  // what Size says: the bytes from MbrBase on
    TState MbrOpened;             // of a positional input, when it was opened
};

}  // namespace gridsnip::detail
