
namespace gridsnip::detail {
// TProcessors: how many processors this process may run on.
#pragma once

class TProcessors {
  public:
    // The processors this process may use (taskset and cgroup cpusets
    // respected where the platform says so), at least 1.
    static unsigned Count();
};

}  // namespace gridsnip::detail
