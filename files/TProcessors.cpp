// TProcessors: how many processors this process may run on.
#include "files/TProcessors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace gridsnip::detail {

unsigned TProcessors::Count() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace gridsnip::detail
