// TOutputFile: what every platform's output file shares (the platform's part in
// TOutputFilePosix.cpp or TOutputFileWindows.cpp).
#include "app/TOutputFile.h"

#include "files/TSystemError.h"

namespace gridsnip::detail {

void TOutputFile::FailWrite(int error) const {
    throw TSystemError(MbrBoolStandard ? std::string("Unable to write to standard output")
                                       : "Unable to write file " + MbrStrName,
                       error);
}

}  // namespace gridsnip::detail
