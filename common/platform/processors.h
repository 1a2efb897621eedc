// The processors facility: how many processors this process may run its threads on, how many
// cores they make, and the processor time spent.
#pragma once

#include <cstdint>

namespace lab {

// The processors of the process's affinity set (at least 1).
int usable_processors();

// The processor cores among them (at least 1): processors that the system reports as threads
// of one core (SMT siblings) count once. Where the topology cannot be read, every usable
// processor counts.
int usable_cores();

// Processor time in nanoseconds spent by the whole process and by the calling thread, or -1
// where it cannot be read.
std::int64_t process_cpu_ns();
std::int64_t thread_cpu_ns();

}  // namespace lab
