// TOutputFile: what every platform's output file shares (the platform's part in
// TOutputFilePosix.cpp or TOutputFileWindows.cpp).
#include "app/TOutputFile.h"

#include "files/TInputFile.h"
#include "files/TSystemError.h"

namespace gridsnip::detail {

void TOutputFile::Protect(const TInput& input) {
    MbrBoolInput = input.Identity(MbrInput);
}

bool TOutputFile::IsInput(int fd) const {
    TInput::TFileId id;
    return MbrBoolInput && TInputFile::IdentityOf(fd, id) && id == MbrInput;
}

void TOutputFile::FailWrite(int error) const {
    throw TSystemError(MbrBoolStandard ? std::string("Unable to write to standard output")
                                       : "Unable to write file " + MbrStrName,
                       error);
}

}  // namespace gridsnip::detail
