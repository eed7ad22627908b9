// TTemporaryFile: a new file beside a target, filled, flushed and renamed over it, or removed.
#pragma once

#include <filesystem>
#include <string>

namespace gridsnip::detail {

// The file that takes a target's place only once it is whole: made in the
// target's folder (a rename stays on one file system), written through
// Descriptor(), put on the disk and closed by Flush, renamed over the target
// by RenameOver. Removed by the destructor unless it was renamed. Each
// platform has a source of its own (TTemporaryFilePosix.cpp,
// TTemporaryFileWindows.cpp); names are UTF-8 on Windows.
class TTemporaryFile {
  public:
    // `listed`: the file is on TLiveTemporaryFiles while it exists, so that a
    // signal that ends the process removes it (the command). False touches no
    // signal handler: for a host that handles signals itself (an
    // interpreter), which must then see that the destructor runs.
    explicit TTemporaryFile(bool listed) : MbrBoolListed(listed) {}
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    // Makes a new empty file, readable and writable by its owner alone, named
    // .gridsnip-XXXXXX (POSIX) or .gridsnip-PID-N (Windows) in the folder of
    // the path `target`. Returns 0, or the errno of the failure.
    int Make(const std::string& target);
    // The descriptor to write through (on Windows the C runtime's, over the
    // handle); -1 once flushed.
    int Descriptor() const { return MbrIntFd; }
    // Puts the file's bytes on the disk (F_FULLFSYNC where the system has it,
    // else fsync; FlushFileBuffers) and closes it. Returns 0, or the errno of
    // the first failure.
    int Flush();
    // Renames the flushed file over the path `target`, replacing what bears it
    // in one step, then makes the rename itself last: on POSIX the folder is
    // flushed (a folder that cannot be opened for it, or refuses the flush
    // with EINVAL, is passed over); on Windows the move is write-through.
    // Returns 0, or the errno of the failure: of the rename (Renamed() false,
    // the target as it was) or of the folder's flush (Renamed() true, the new
    // file in place but perhaps not after a crash).
    int RenameOver(const std::string& target);
    bool Renamed() const { return MbrBoolRenamed; }

  private:
    bool MbrBoolListed;
    std::filesystem::path::string_type MbrName;  // as the system takes it; empty until made
    int MbrIntFd = -1;
    int MbrIntEntry = -1;  // on TLiveTemporaryFiles
    bool MbrBoolRenamed = false;
};

}  // namespace gridsnip::detail
