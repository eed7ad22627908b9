// TInputFile: what every platform's input file shares (the platform's part in
// TInputFilePosix.cpp or TInputFileWindows.cpp).
#include "files/TInputFile.h"

#include "files/TSystemError.h"

namespace gridsnip::detail {

void TInputFile::CheckUnchanged() const {
    // A write in place (cp over the file, dd conv=notrunc) moves both times,
    // a cut or an append the size as well, through any of the file's names.
    // The change time also moves with the file's metadata (a chmod, a new or
    // removed link, a rename over its name): such a change fails the read as
    // well, since the times alone cannot tell it from a rewrite.
    TState now;
    if (MbrBoolPositional && (!State(now) || !(now == MbrOpened))) {
        FailRead();
    }
}

void TInputFile::Require(const TState& state, bool sameDevice) {
    TState now;
    if (!MbrBoolPositional || !State(now)) {
        FailRead();
    }
    TState expected = state;
    if (!sameDevice) {
        expected.MbrId.MbrSizeDevice = now.MbrId.MbrSizeDevice;
    }
    if (!(now == expected)) {
        FailRead();
    }
    MbrOpened = state;
    MbrOpened.MbrId = now.MbrId;
}

bool TInputFile::Identity(TFileId& id) const {
    return IdentityOf(MbrIntFd, id);
}

void TInputFile::FailRead() const {
    FailReadWith(0);
}

void TInputFile::FailReadWith(int error) const {
    throw TSystemError(MbrBoolOwned ? "Unable to read file " + MbrStrName
                                    : std::string("Unable to read standard input"),
                       error);
}

}  // namespace gridsnip::detail
