// TProcessors on Windows: the process's affinity mask.
#include "files/TProcessors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

namespace gridsnip::detail {

unsigned TProcessors::Count() {
    // The mask covers the process's processor group (up to 64 processors),
    // which is where its threads run unless they are moved.
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace gridsnip::detail
