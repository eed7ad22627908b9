// TReadCancelled: a read stopped by its caller's cancellation flag.
#pragma once

#include <exception>

namespace gridsnip::detail {

// Thrown by the reader once the flag its caller gave (TARCGISReader::TOptions)
// is set: the caller asked for the stop and knows why, so no message of the
// library's goes with it.
class TReadCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "The read was cancelled"; }
};

}  // namespace gridsnip::detail
