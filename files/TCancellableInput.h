// TCancellableInput: an input that stops once its caller's flag is set.
#pragma once

#include <atomic>

#include "files/TInput.h"

namespace gridsnip::detail {

// Every read of the reader, by any thread, goes through Read or ReadAt, which
// throw TReadCancelled once the flag is set; everything else is the input's.
class TCancellableInput : public TInput {
  public:
    TCancellableInput(TInput& input, const std::atomic<bool>& cancel)
        : MbrInput(input), MbrCancel(cancel) {}

    std::size_t Read(char* to, std::size_t size) override;
    bool Positional() const override { return MbrInput.Positional(); }
    std::uint64_t Size() const override { return MbrInput.Size(); }
    std::size_t ReadAt(char* to, std::size_t size, std::uint64_t offset) const override;
    void CheckUnchanged() const override { MbrInput.CheckUnchanged(); }
    bool Identity(TFileId& id) const override { return MbrInput.Identity(id); }
    [[noreturn]] void FailRead() const override;

  private:
    void Poll() const;

    TInput& MbrInput;
    const std::atomic<bool>& MbrCancel;
};

}  // namespace gridsnip::detail
