// TProcessors on POSIX systems: the affinity mask where the system has one.
#include "files/TProcessors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace gridsnip::detail {

unsigned TProcessors::Count() {
#ifdef __linux__
    // Linux alone says which processors the process may use (taskset,
    // cgroup cpusets); elsewhere every processor of the machine counts.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace gridsnip::detail
