// TCancellableInput: an input that stops once its caller's flag is set.
#include "files/TCancellableInput.h"

#include <cstdlib>

#include "files/TReadCancelled.h"

namespace gridsnip::detail {

std::size_t TCancellableInput::Read(char* to, std::size_t size) {
    Poll();
    return MbrInput.Read(to, size);
}

std::size_t TCancellableInput::ReadAt(char* to, std::size_t size, std::uint64_t offset) const {
    Poll();
    return MbrInput.ReadAt(to, size, offset);
}

void TCancellableInput::FailRead() const {
    MbrInput.FailRead();
    std::abort();  // not reached: FailRead throws
}

void TCancellableInput::Poll() const {
    if (MbrCancel.load(std::memory_order_relaxed)) {
        throw TReadCancelled();
    }
}

}  // namespace gridsnip::detail
