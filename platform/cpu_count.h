// How many cores this process may really use: the ones its affinity mask allows (taskset,
// cpusets), and no more than a control group's CPU quota grants. hardware_concurrency() counts
// the machine's cores instead, which starts threads that only wait for one another.
#pragma once

namespace korvane {

// At least 1.
int usable_cores();

// The cores a quota line of cgroup v2 ("cpu.max": "QUOTA PERIOD" or "max PERIOD") grants,
// rounded up; 0 when the line sets no limit or cannot be read.
int cores_of_cpu_quota(const char* line);

}  // namespace korvane
