// aarch64: the double unit's flags are in FPSR, read directly; the C library saves and
// restores them.
#pragma once

#include <cfenv>
#include <cstdint>

#include "common/processor/baseline_vectors.h"

namespace lab::processor {

// Invalid, division by zero and overflow of the double arithmetic, at the bit positions of the
// x87 status word (FPSR: IOC bit 0, DZC bit 1, OFC bit 2).
inline int double_unit_faults() {
  std::uint64_t status;
  asm volatile("mrs %0, fpsr" : "=r"(status) : : "memory");
  return static_cast<int>((status & 1u) | ((status & 2u) << 1) | ((status & 4u) << 1));
}

inline void clear_double_unit_flags() { std::feclearexcept(FE_ALL_EXCEPT); }

struct SavedFlags {
  std::fexcept_t hardware{};
};
inline SavedFlags save_flags() {
  SavedFlags saved;
  std::fegetexceptflag(&saved.hardware, FE_ALL_EXCEPT);
  return saved;
}
inline void restore_flags(const SavedFlags& saved) {
  std::fesetexceptflag(&saved.hardware, FE_ALL_EXCEPT);
}

// 64 x 64 -> 128-bit products take two instructions; 128 / 64-bit quotients have none.
inline constexpr bool kNativeProduct128 = true;
[[gnu::always_inline]] inline bool divide_128_by_64(std::uint64_t, std::uint64_t, std::uint64_t,
                                                    std::uint64_t&, std::uint64_t&) {
  return false;
}

// The generic timer for short bounded waits, scaled to about 3 GHz (it runs at tens of MHz);
// and the hint of a spinning wait.
inline std::uint64_t ticks() {
  std::uint64_t count;
  asm volatile("mrs %0, cntvct_el0" : "=r"(count));
  return count * 64;
}
inline void relax() { asm volatile("yield"); }

}  // namespace lab::processor
