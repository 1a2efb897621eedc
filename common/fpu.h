// The floating-point environment of a run.
//
// Start-up settles it once: 64-bit precision, rounding to nearest with ties to even, every
// fault masked and its flag cleared. Faults are then found by testing the flags (check_fp in
// common/checks.h), which are those of the calling thread: the Extended operations' (the x87
// status word, or the software Extended's sticky flags) together with the flags of the
// processor's double arithmetic (lab1's screen computes in doubles).
// The environment variable "87" overrides the test for floating-point hardware: a value that
// begins with "Y" or "y" says present, any other value (the empty one included) says absent.
#pragma once

#include <cfenv>
#include <cstdint>

#include "common/extended.h"

namespace lab {

// True when the run can go on; false when "Numeric co-processor required" must end it.
bool floating_point_unit_present();

// For the calling thread: the settings above, and every flag cleared.
void settle_floating_point();

// The faults that raised_fp_faults reports, at the bit positions of the x87 status word.
inline constexpr int kFaultInvalid = 0x01;
inline constexpr int kFaultDivideByZero = 0x04;
inline constexpr int kFaultOverflow = 0x08;

namespace fpu_detail {

// Invalid, division by zero and overflow of the processor's double arithmetic, as kFault bits.
inline int double_unit_faults() {
#if defined(__x86_64__) || defined(__i386__)
  std::uint32_t sse_status;  // MXCSR: the same three bits in the same places
  asm volatile("stmxcsr %0" : "=m"(sse_status) : : "memory");
  return static_cast<int>(sse_status & 0x0Du);
#elif defined(__aarch64__)
  std::uint64_t status;  // FPSR: IOC bit 0, DZC bit 1, OFC bit 2
  asm volatile("mrs %0, fpsr" : "=r"(status) : : "memory");
  return static_cast<int>((status & 1u) | ((status & 2u) << 1) | ((status & 4u) << 1));
#elif defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW)
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  return ((raised & FE_INVALID) ? kFaultInvalid : 0) |
         ((raised & FE_DIVBYZERO) ? kFaultDivideByZero : 0) |
         ((raised & FE_OVERFLOW) ? kFaultOverflow : 0);
#else
  return 0;  // a machine without floating-point status flags
#endif
}

inline void clear_double_unit_flags() {
#if defined(FE_ALL_EXCEPT)
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

}  // namespace fpu_detail

#if LAB_EXTENDED_X87
static_assert(FE_INVALID == kFaultInvalid && FE_DIVBYZERO == kFaultDivideByZero &&
              FE_OVERFLOW == kFaultOverflow);

// The pending faults of the calling thread, read as fetestexcept reads them, from the x87
// status word and the SSE status register, but inline: the test follows every attempt of a
// rejection loop, and the library call costs more than a screened attempt's arithmetic.
inline int raised_fp_faults() {
  std::uint16_t x87_status;
  asm volatile("fnstsw %0" : "=m"(x87_status) : : "memory");
  return (x87_status & 0x0D) | fpu_detail::double_unit_faults();
}

inline void clear_fp_flags() { std::feclearexcept(FE_ALL_EXCEPT); }

#else

// The pending faults of the calling thread: its software Extended flags and its double unit's.
inline int raised_fp_faults() {
  return (soft::thread_flags & (kFaultInvalid | kFaultDivideByZero | kFaultOverflow)) |
         fpu_detail::double_unit_faults();
}

inline void clear_fp_flags() {
  soft::thread_flags = 0;
  fpu_detail::clear_double_unit_flags();
}

#endif

// Every status flag of the calling thread, for a procedure that must leave them as it found
// them (the real text form). On x86 the six flags of the x87 status word and of MXCSR are read
// and written directly, leaving every other bit as it is: a C library's fesetexceptflag may
// rewrite the exception masks along with the flags (MinGW-w64's clears MXCSR's masks, so the
// next inexact division traps).
struct SavedFpFlags {
#if defined(__x86_64__) || defined(__i386__)
  std::uint16_t x87_flags = 0;
  std::uint32_t sse_flags = 0;
#elif defined(FE_ALL_EXCEPT)
  std::fexcept_t hardware{};
#endif
  unsigned soft = 0;
};
SavedFpFlags save_fp_flags();
void restore_fp_flags(const SavedFpFlags& saved);

}  // namespace lab
