// TInputStreamBuf: a read-only stream buffer over a TInput, in large blocks.
#include "files/TInputStreamBuf.h"

namespace gridsnip::detail {

namespace {

constexpr std::size_t kBlock = TInput::kBlock;

}  // namespace

TInputStreamBuf::TInputStreamBuf(TInput& input) : MbrInput(input), MbrPtrBlock(new char[kBlock]) {
    // The get area starts empty, so the first character asked for calls underflow, which reads the
    // first block.
    setg(MbrPtrBlock.get(), MbrPtrBlock.get(), MbrPtrBlock.get());
}

std::uint64_t TInputStreamBuf::Taken() const {
    // Bytes read from the input minus those still waiting in the block: 3000 read with 1000 left
    // gives 2000 taken.
    return MbrRead - RestSize();
}

TInputStreamBuf::int_type TInputStreamBuf::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    // A read failure throws from the input itself, so 0 here only means the end.
    const std::size_t n = MbrInput.Read(MbrPtrBlock.get(), kBlock);
    if (n == 0) {
        return traits_type::eof();
    }
    MbrRead += n;
    setg(MbrPtrBlock.get(), MbrPtrBlock.get(), MbrPtrBlock.get() + n);
    return traits_type::to_int_type(*gptr());
}

}  // namespace gridsnip::detail
