// TProcessors: how many processors this process may run on.
#pragma once

namespace gridsnip::detail {

namespace TProcessors {

// The processors this process may use (taskset and cgroup cpusets
// respected where the platform says so), at least 1.
unsigned Count();

}  // namespace TProcessors

}  // namespace gridsnip::detail
