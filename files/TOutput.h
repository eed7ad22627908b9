// TOutput: where a grid's text goes, in large blocks (a file, standard output).
#pragma once

#include <cstddef>

#include "files/TInput.h"

namespace gridsnip::detail {

// A window's text to a file or a stream. Every failure throws the output's
// one write message.
class TOutput {
  public:
    virtual ~TOutput() = default;

    // The input of the run: an output never writes into it. Called before the
    // first Write.
    virtual void Protect(const TInput& input) { (void)input; }

    // Writes all `size` bytes, or throws.
    virtual void Write(const char* data, std::size_t size) = 0;
    // Called once after the last byte: makes the output final (for a file:
    // closes it and puts it in place), or throws.
    virtual void Finish() = 0;
};

}  // namespace gridsnip::detail
