#include "common/platform/process.h"

#include <unistd.h>

namespace lab {

void end_process(int status) { _exit(status); }

}  // namespace lab
