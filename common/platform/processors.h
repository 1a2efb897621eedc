// The processors facility: how many processors this process may run its threads on.
#pragma once

namespace lab {

// The processors of the process's affinity set (at least 1).
int usable_processors();

}  // namespace lab
