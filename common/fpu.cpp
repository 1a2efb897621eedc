#include "common/fpu.h"

#include <cfenv>
#include <cstdlib>

namespace lab {

bool floating_point_unit_present() {
  const char* setting = std::getenv("87");
  if (setting != nullptr) return setting[0] == 'Y' || setting[0] == 'y';
  // Every x86-64 processor has the 80-bit unit that Extended runs on, and the software
  // Extended needs no unit at all.
  return true;
}

void settle_floating_point() {
  settle_extended_unit();
  std::fesetround(FE_TONEAREST);
  soft::thread_flags = 0;
  processor::clear_double_unit_flags();
}

}  // namespace lab
