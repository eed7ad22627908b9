// TOutputStreamBuf: a write-only stream buffer over a TOutput, in large blocks.
#pragma once

#include <memory>
#include <streambuf>

#include "files/TOutput.h"

namespace gridsnip::detail {

// Lets the library's text writers (TARCGISHeaderWriter, TNumberWriter) write
// to a TOutput (TOutputFile: a file replaced whole). Text gathers in
// a block of 1 MiB that goes out when full; a flush does not write (the
// writers flush every line), so a grid takes one write per MiB. Close writes
// the rest and finishes the output. The output's write message passes through
// the buffer as it is thrown: give the stream exceptions(badbit) to have it.
class TOutputStreamBuf : public std::streambuf {
  public:
    explicit TOutputStreamBuf(TOutput& output);

    // Writes what is gathered, then TOutput::Finish.
    void Close();

  protected:
    int_type overflow(int_type c) override;
    int sync() override { return 0; }

  private:
    void Drain();

    TOutput& MbrOutput;
    std::unique_ptr<char[]> MbrPtrBlock;
};

}  // namespace gridsnip::detail
