// TOutputTarget: what every platform's output target shares (the platform's part in
// TOutputTargetPosix.cpp or TOutputTargetWindows.cpp).
#include "files/TOutputTarget.h"

#include "files/TInputFile.h"
#include "files/TSystemError.h"

namespace gridsnip::detail {

int TOutputTarget::TakeDescriptor() {
    const int fd = MbrIntFd;
    MbrIntFd = -1;
    return fd;
}

void TOutputTarget::FailOpen(int error) const {
    throw TSystemError("Unable to open file " + MbrStrName, error);
}

bool TOutputTarget::IsInput(int fd, const TInput::TFileId* input) {
    TInput::TFileId id;
    return input != nullptr && TInputFile::IdentityOf(fd, id) && id == *input;
}

}  // namespace gridsnip::detail
