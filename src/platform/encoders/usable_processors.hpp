#pragma once
// The processors this process may run on: those of its affinity mask (taskset, a container's
// cpuset), not every processor of the machine, so that coders are not started for cores that
// another program keeps.

#include <sched.h>

#include <algorithm>
#include <thread>

namespace trazolin {

inline unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace trazolin
