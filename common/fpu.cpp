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

#if defined(__x86_64__) || defined(__i386__)
namespace {
constexpr std::uint16_t kX87FlagBits = 0x3F;  // IE DE ZE OE UE PE of the status word
constexpr std::uint32_t kSseFlagBits = 0x3F;  // the same six flags, bits 0..5 of MXCSR

// The x87 environment as fnstenv stores it in 32-bit form: control word, status word, then
// the tag word and the last instruction's pointers, each in a 32-bit slot.
struct X87Environment {
  std::uint32_t control;
  std::uint32_t status;
  std::uint32_t rest[5];
};
}  // namespace
#endif

SavedFpFlags save_fp_flags() {
  SavedFpFlags saved;
#if defined(__x86_64__) || defined(__i386__)
  std::uint16_t x87_status;
  asm volatile("fnstsw %0" : "=m"(x87_status) : : "memory");
  std::uint32_t sse_status;
  asm volatile("stmxcsr %0" : "=m"(sse_status) : : "memory");
  saved.x87_flags = static_cast<std::uint16_t>(x87_status & kX87FlagBits);
  saved.sse_flags = sse_status & kSseFlagBits;
#elif defined(FE_ALL_EXCEPT)
  std::fegetexceptflag(&saved.hardware, FE_ALL_EXCEPT);
#endif
  saved.soft = soft::thread_flags;
  return saved;
}

void restore_fp_flags(const SavedFpFlags& saved) {
#if defined(__x86_64__) || defined(__i386__)
  std::uint16_t x87_status;
  asm volatile("fnstsw %0" : "=m"(x87_status) : : "memory");
  if ((x87_status & kX87FlagBits) != saved.x87_flags) {
    // The flags are written through the environment; fldenv puts the stored control word back
    // (fnstenv masks every fault as it stores), and raises nothing for the flags it loads
    // while the faults stay masked.
    X87Environment environment;
    asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
    environment.status = (environment.status & ~std::uint32_t{kX87FlagBits}) | saved.x87_flags;
    asm volatile("fldenv %0" : : "m"(environment) : "memory");
  }
  std::uint32_t sse_status;
  asm volatile("stmxcsr %0" : "=m"(sse_status) : : "memory");
  sse_status = (sse_status & ~kSseFlagBits) | saved.sse_flags;
  asm volatile("ldmxcsr %0" : : "m"(sse_status) : "memory");
#elif defined(FE_ALL_EXCEPT)
  std::fesetexceptflag(&saved.hardware, FE_ALL_EXCEPT);
#endif
  soft::thread_flags = saved.soft;
}

}  // namespace lab
