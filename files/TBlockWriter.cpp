// TBlockWriter: the window's text gathered in blocks of 1 MiB, written or held.
#include "files/TBlockWriter.h"

#include <cstring>

namespace gridsnip::detail {

TBlockWriter::TBlockWriter() : MbrPtrBlock(new char[kBlock + kSlack]) {}

TBlockWriter::TBlockWriter(std::function<TOutput&()> turn)
    : MbrPtrBlock(new char[kBlock + kSlack]), MbrTurn(std::move(turn)) {}

void TBlockWriter::Put(const char* data, std::size_t size) {
    while (size > 0) {
        if (MbrSizeUsed >= kBlock) {
            NextBlock();
        }
        // A piece fills the block only to kBlock, never into the slack. With 1048570 bytes used,
        // 100 bytes go as 6 now and 94 into the next block.
        const std::size_t piece = size < kBlock - MbrSizeUsed ? size : kBlock - MbrSizeUsed;
        std::memcpy(MbrPtrBlock.get() + MbrSizeUsed, data, piece);
        MbrSizeUsed += piece;
        data += piece;
        size -= piece;
    }
}

void TBlockWriter::NextBlock() {
    // The turn is asked only when no output is held, so after Hand the next full block waits for
    // its turn again.
    if (MbrPtrOutput == nullptr && MbrTurn) {
        MbrPtrOutput = &MbrTurn();
    }
    if (MbrPtrOutput != nullptr) {
        MbrPtrOutput->Write(MbrPtrBlock.get(), MbrSizeUsed);
    } else {
        // With no output and no turn, the full block is kept as it is and a fresh one is
        // allocated, so held text is never copied.
        MbrVecHeld.push_back({std::move(MbrPtrBlock), MbrSizeUsed});
        MbrPtrBlock.reset(new char[kBlock + kSlack]);
    }
    MbrSizeUsed = 0;
}

void TBlockWriter::Send(TOutput& output) {
    MbrPtrOutput = &output;
    for (THeld& held : MbrVecHeld) {
        output.Write(held.MbrPtrData.get(), held.MbrSizeUsed);
        // Memory is freed block by block as the writing goes on, not only at the end.
        held.MbrPtrData.reset();  // each block is let go once written
    }
    MbrVecHeld.clear();
}

void TBlockWriter::Hand() {
    if (MbrSizeUsed > 0) {
        MbrPtrOutput->Write(MbrPtrBlock.get(), MbrSizeUsed);
        MbrSizeUsed = 0;
    }
    MbrPtrOutput = nullptr;
}

void TBlockWriter::Finish() {
    // Without an output, nothing is written and the output is not finished.
    if (MbrPtrOutput != nullptr) {
        MbrPtrOutput->Write(MbrPtrBlock.get(), MbrSizeUsed);
        MbrSizeUsed = 0;
        MbrPtrOutput->Finish();
    }
}

}  // namespace gridsnip::detail
