#include "common/platform/process.h"

#include <unistd.h>

namespace lab {

void end_process(int status) { _exit(status); }

void end_on_unhandled_fault() {}

}  // namespace lab
