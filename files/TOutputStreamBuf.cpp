// TOutputStreamBuf: a write-only stream buffer over a TOutput, in large blocks.
#include "files/TOutputStreamBuf.h"

#include <cstddef>

namespace gridsnip::detail {

namespace {

// Each full block reaches TOutput::Write as a single call of this many bytes.
constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

TOutputStreamBuf::TOutputStreamBuf(TOutput& output)
    : MbrOutput(output), MbrPtrBlock(new char[kBlock]) {
    setp(MbrPtrBlock.get(), MbrPtrBlock.get() + kBlock);
}

void TOutputStreamBuf::Drain() {
    // This is the filled part of the block. An empty block calls no Write at all.
    const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
    if (used > 0) {
        MbrOutput.Write(pbase(), used);
    }
    // This line runs only after Write returns, so an output that throws leaves the gathered bytes
    // in the block.
    setp(MbrPtrBlock.get(), MbrPtrBlock.get() + kBlock);
}

TOutputStreamBuf::int_type TOutputStreamBuf::overflow(int_type c) {
    Drain();
    // After Drain there is room for c. An eof argument only drains.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

void TOutputStreamBuf::Close() {
    // The gathered rest goes out before Finish, which makes the output final.
    Drain();
    MbrOutput.Finish();
}

}  // namespace gridsnip::detail
