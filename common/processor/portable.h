// Any other processor (WebAssembly above all): the C library's floating-point environment,
// where it has one, the steady clock, and 128-bit arithmetic in 32-bit limbs (a library call
// on 128-bit operands costs far more in WebAssembly).
#pragma once

#include <cfenv>
#include <chrono>
#include <cstdint>

#include "common/processor/baseline_vectors.h"

namespace lab::processor {

// Invalid, division by zero and overflow of the double arithmetic, at the bit positions of the
// x87 status word; none on a machine without floating-point status flags.
inline int double_unit_faults() {
#if defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW)
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  return ((raised & FE_INVALID) ? 0x01 : 0) | ((raised & FE_DIVBYZERO) ? 0x04 : 0) |
         ((raised & FE_OVERFLOW) ? 0x08 : 0);
#else
  return 0;
#endif
}

inline void clear_double_unit_flags() {
#if defined(FE_ALL_EXCEPT)
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

struct SavedFlags {
#if defined(FE_ALL_EXCEPT)
  std::fexcept_t hardware{};
#endif
};
inline SavedFlags save_flags() {
  SavedFlags saved;
#if defined(FE_ALL_EXCEPT)
  std::fegetexceptflag(&saved.hardware, FE_ALL_EXCEPT);
#endif
  return saved;
}
inline void restore_flags([[maybe_unused]] const SavedFlags& saved) {
#if defined(FE_ALL_EXCEPT)
  std::fesetexceptflag(&saved.hardware, FE_ALL_EXCEPT);
#endif
}

inline constexpr bool kNativeProduct128 = false;
[[gnu::always_inline]] inline bool divide_128_by_64(std::uint64_t, std::uint64_t, std::uint64_t,
                                                    std::uint64_t&, std::uint64_t&) {
  return false;
}

// The steady clock, in units of about a third of a nanosecond like a 3 GHz cycle counter.
inline std::uint64_t ticks() {
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count() *
                                    3);
}
inline void relax() {}

}  // namespace lab::processor
