#include "common/fpu.h"

#include <cfenv>
#include <cstdint>
#include <cstdlib>

#include "common/extended.h"

namespace lab {

bool floating_point_unit_present() {
  const char* setting = std::getenv("87");
  if (setting != nullptr) return setting[0] == 'Y' || setting[0] == 'y';
  // Every x86-64 processor has the 80-bit unit that Extended (proven above) runs on.
  return true;
}

void settle_floating_point() {
  // x87 control word: all six faults masked (bits 0..5), precision 64 bits (bits 8..9 = 11),
  // rounding to nearest (bits 10..11 = 00).
  const std::uint16_t control = 0x037F;
  asm volatile("fldcw %0" : : "m"(control));
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace lab
