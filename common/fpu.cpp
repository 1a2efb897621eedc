#include "common/fpu.h"

#include <cfenv>
#include <cstdint>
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
#if LAB_EXTENDED_X87
  // x87 control word: all six faults masked (bits 0..5), precision 64 bits (bits 8..9 = 11),
  // rounding to nearest (bits 10..11 = 00).
  const std::uint16_t control = 0x037F;
  asm volatile("fldcw %0" : : "m"(control));
#endif
#if defined(FE_TONEAREST)
  std::fesetround(FE_TONEAREST);
#endif
  soft::thread_flags = 0;
  fpu_detail::clear_double_unit_flags();
}

SavedFpFlags save_fp_flags() {
  SavedFpFlags saved;
#if defined(FE_ALL_EXCEPT)
  std::fegetexceptflag(&saved.hardware, FE_ALL_EXCEPT);
#endif
  saved.soft = soft::thread_flags;
  return saved;
}

void restore_fp_flags(const SavedFpFlags& saved) {
#if defined(FE_ALL_EXCEPT)
  std::fesetexceptflag(&saved.hardware, FE_ALL_EXCEPT);
#endif
  soft::thread_flags = saved.soft;
}

}  // namespace lab
