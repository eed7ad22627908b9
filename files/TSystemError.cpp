// TSystemError: a file that cannot be opened, read or written, with the system's error number.
#include "files/TSystemError.h"

namespace gridsnip::detail {

TSystemError::TSystemError(const std::string& message, int error)
    : TGridError(message), MbrIntErrno(error) {}

// Out of line: one home for the vtable.
TSystemError::~TSystemError() = default;

}  // namespace gridsnip::detail
