// TReadOptions: how the reader reads a grid (threads, notes, cancellation, a test's hook).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace gridsnip::detail {

struct TReadOptions {
    // Threads for the phases; 0 for every processor this process may use,
    // each given at least 4 MiB of the body. A count given here is used as it
    // is (up to 16), however small the body: tests split tiny grids.
    unsigned MbrIntThreads = 0;
    // Bytes between phase 1's notes; 0 for the automatic spacing (at least
    // 16 KiB for a read once and 4 KiB for an opened file, and never more
    // than the notes the read keeps: 65536 for a read once,
    // TGridFile::kMostNotes for an opened file).
    std::size_t MbrSizeNoteSpacing = 0;
    // Called between the two phases, or before the body of a whole grid read
    // in one pass (tests change the file there).
    std::function<void()> MbrBetweenPhases;
    // Calls MbrBetweenPhases where it is given.
    void BetweenPhases() const {
        if (MbrBetweenPhases) {
            MbrBetweenPhases();
        }
    }
    // When given, looked at before every read from the input, by every
    // thread: once it is set the read stops with TReadCancelled, every thread
    // joined (a host stops a long read this way, on Ctrl-C).
    const std::atomic<bool>* MbrPtrCancel = nullptr;
};

}  // namespace gridsnip::detail
